// A string grown without bound meets the memory ceiling.
var s: String := 'x';
while True do
  s := s + s;
// error: Error de ejecución: memoria agotada: un texto o una matriz supera el límite de 256 MB [line: 4, column: 5]
