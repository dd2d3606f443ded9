procedure P(a: Integer = 1; b: Integer);
begin
end;
// error: Error de compilación: falta el valor por defecto de "b" [line: 1, column: 29]
