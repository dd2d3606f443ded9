SendLn(EncodeDate(2011, 2, 29));
// error: Error de ejecución: fecha no válida: 2011-2-29 [line: 1, column: 8]
