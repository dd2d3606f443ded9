type TDia = 1..31;
var d: TDia;
d := 32;
// error: Error de compilación: valor fuera de rango: 32 (1..31) [line: 3, column: 6]
