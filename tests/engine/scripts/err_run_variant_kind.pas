// global: Name=abc
// A host global's kind is checked when it reaches a native function.
SendLn(Sqrt(Name));
// error: Error de ejecución: argumento 1 de "Sqrt": se esperaba Integer o Float y se recibió String [line: 3, column: 13]
