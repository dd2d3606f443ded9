procedure Outer;
  procedure Inner;
  begin
  end;
begin
  Inner;
end;
Inner;
// error: Error de compilación: identificador desconocido: "Inner" [line: 8, column: 1]
