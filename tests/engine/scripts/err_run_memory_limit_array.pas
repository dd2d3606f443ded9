// memory: 1048576
// So does an array.
var a: array of array of Integer;
var i: Integer;
SetLength(a, 10);
for i := 0 to 9 do
  SetLength(a[i], 1000000);
// error: Error de ejecución: memoria agotada: un texto o una matriz supera el límite de 1 MB [line: 7, column: 3]
