var letras: set of 'z'..'a';
// error: Error de compilación: límites de subrango no válidos: 'z' es mayor que 'a' [line: 1, column: 20]
