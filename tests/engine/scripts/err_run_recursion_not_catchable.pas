// recursion: 40
// Too deep a recursion is not catchable, not even by a try inside the recursion.
function Down(n: Integer): Integer;
begin
  try
    Result := Down(n + 1);
  except
    Result := -1;
  end;
end;
SendLn(Down(0));
// error: Error de ejecución: demasiadas llamadas anidadas: más de 40 niveles de recursión en "Down" [line: 6, column: 15]
