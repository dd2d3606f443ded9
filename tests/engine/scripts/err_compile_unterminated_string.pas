SendLn('abc);
// error: Error de compilación: texto sin cerrar [line: 1, column: 8]
