procedure P(a: Integer; b: Integer = 2);
begin
end;
P(1);
P;
// error: Error de compilación: número de argumentos incorrecto en la llamada a "P" [line: 5, column: 1]
