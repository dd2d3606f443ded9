const Max = 31;
type TDia = Max..1;
// error: Error de compilación: límites de subrango no válidos: 31 es mayor que 1 [line: 2, column: 13]
