// timeout: 0.1
// The deadline passes every try: no handler and no finally runs.
try
  try
    while True do ;
  except
    SendLn('never caught');
  end;
finally
  SendLn('never finally');
end;
// error: Error de ejecución: tiempo de ejecución agotado (0.1 s) [line: 5, column: 5]
