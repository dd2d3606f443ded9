// memory: 1048576
// The memory ceiling is not catchable.
var s: String := 'x';
try
  while True do
    s := s + s;
except
  on E: Exception do SendLn('never: ' + E.Message);
end;
// error: Error de ejecución: memoria agotada: un texto o una matriz supera el límite de 1 MB [line: 6, column: 7]
