SendLn(StrToInt('12a'));
// error: Error de ejecución: '12a' no es un número entero válido [line: 1, column: 8]
