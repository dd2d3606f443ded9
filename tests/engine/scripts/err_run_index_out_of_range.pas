var a: array [1..3] of Integer;
var i: Integer := 4;
a[i] := 1;
// error: Error de ejecución: índice fuera de rango: 4 (1..3) [line: 3, column: 2]
