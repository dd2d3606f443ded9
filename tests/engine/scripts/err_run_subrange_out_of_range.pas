var d: 1..31;
var n: Integer := 40;
d := n - 9;
d := n;
// error: Error de ejecución: valor fuera de rango: 40 (1..31) [line: 4, column: 6]
