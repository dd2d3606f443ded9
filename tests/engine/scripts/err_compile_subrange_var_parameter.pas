type TDia = 1..31;
procedure Avanza(var x: TDia);
begin
  x := x + 1;
end;
var n: Integer := 5;
Avanza(n);
// error: Error de compilación: tipos incompatibles: el parámetro var es TDia y la variable es Integer [line: 7, column: 8]
