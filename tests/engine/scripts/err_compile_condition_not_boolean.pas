if 1 then SendLn(1);
// error: Error de compilación: se esperaba una condición Boolean y la expresión es Integer [line: 1, column: 4]
