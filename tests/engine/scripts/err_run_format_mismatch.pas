SendLn(Format('%d', [1.5]));
// error: Error de ejecución: formato "%d" no válido o incompatible con el argumento [line: 1, column: 8]
