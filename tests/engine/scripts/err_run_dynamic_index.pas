var a: array of String;
SendLn(a[0]);
// error: Error de ejecución: índice fuera de rango: 0 (la matriz está vacía) [line: 2, column: 9]
