// A static kind outside the parameter's set is refused before running.
SendLn(Sqrt('16'));
// error: Error de compilación: argumento 1 de "Sqrt": tipo String no admitido [line: 2, column: 13]
