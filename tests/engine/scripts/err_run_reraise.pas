// A bare raise keeps the error's own text and position.
var a: array of Integer;
try
  SendLn(a[2]);
except
  SendLn('seen');
  raise;
end;
// expect: seen
// error: Error de ejecución: índice fuera de rango: 2 (la matriz está vacía) [line: 4, column: 11]
