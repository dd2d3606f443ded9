// An uncaught raise ends the run with its message at the raise; finally parts on the way
// still run.
procedure Check(n: Integer);
begin
  if n > 2 then
    raise Exception.Create('valor demasiado grande: ' + IntToStr(n));
end;
try
  Check(1);
  Check(3);
finally
  SendLn('finally ran');
end;
SendLn('never');
// expect: finally ran
// error: Error de ejecución: valor demasiado grande: 3 [line: 6, column: 5]
