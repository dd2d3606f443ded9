// timeout: 0.2
// A loop without calls still meets the deadline.
var i: Integer := 0;
while True do
  i := i + 1;
// error: Error de ejecución: tiempo de ejecución agotado (0.2 s) [line: 4, column: 1]
