// memory: 1048576
// A string grown without bound meets the memory ceiling.
var s: String := 'x';
while True do
  s := s + s;
// error: Error de ejecución: memoria agotada: un texto o una matriz supera el límite de 1 MB [line: 5, column: 5]
