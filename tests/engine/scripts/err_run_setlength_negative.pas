var a: array of Integer;
SetLength(a, -1);
// error: Error de ejecución: "SetLength" con una longitud negativa: -1 [line: 2, column: 1]
