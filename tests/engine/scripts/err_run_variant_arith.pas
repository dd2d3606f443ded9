// global: Name=abc
SendLn(Name * 2);
// error: Error de ejecución: el operador "*" no se aplica a String y Integer [line: 2, column: 13]
