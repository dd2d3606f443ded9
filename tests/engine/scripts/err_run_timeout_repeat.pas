// timeout: 0.1
repeat until False;
// error: Error de ejecución: tiempo de ejecución agotado (0.1 s) [line: 2, column: 1]
