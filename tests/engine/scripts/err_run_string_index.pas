var s: String := 'abc';
SendLn(s[0]);
// error: Error de ejecución: índice de texto fuera de rango: 0 (1..3) [line: 2, column: 9]
