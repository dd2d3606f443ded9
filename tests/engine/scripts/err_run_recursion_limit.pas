// recursion: 50
// Deep recursion ends the run with a message, never a crash.
function Down(n: Integer): Integer;
begin
  Result := Down(n + 1);
end;
SendLn(Down(0));
// error: Error de ejecución: demasiadas llamadas anidadas: más de 50 niveles de recursión en "Down" [line: 5, column: 13]
