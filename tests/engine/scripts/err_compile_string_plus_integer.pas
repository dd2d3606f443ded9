SendLn('a' + 1);
// error: Error de compilación: el operador "+" no se aplica a String y Integer [line: 1, column: 12]
