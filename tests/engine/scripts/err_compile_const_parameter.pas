// A constant parameter cannot be assigned.
procedure P(const s: String; n: Integer);
begin
  s := 'x' + IntToStr(n);
end;
// error: Error de compilación: no se puede asignar a un parámetro constante [line: 4, column: 3]
