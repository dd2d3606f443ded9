procedure P;
begin
end;
var i: Integer := P;
// error: Error de compilación: la expresión no tiene valor [line: 4, column: 19]
