SendLn(Copy('abc'));
// error: Error de compilación: número de argumentos incorrecto en la llamada a "Copy" [line: 1, column: 8]
