procedure P;
begin
  raise;
end;
// error: Error de compilación: "raise" sin excepción fuera de un bloque except [line: 3, column: 3]
