var a: Integer
a := 1;
// error: Error de compilación: se esperaba ";" y se encontró "a" [line: 2, column: 1]
