var x: Float := -1;
SendLn(Sqrt(x));
// error: Error de ejecución: raíz cuadrada de un número negativo [line: 2, column: 8]
