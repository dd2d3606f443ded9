var z: Float := 0;
SendLn(1 / z);
// error: Error de ejecución: división por cero [line: 2, column: 10]
