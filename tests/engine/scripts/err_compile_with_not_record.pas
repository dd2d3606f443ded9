var i: Integer;
with i do SendLn(1);
// error: Error de compilación: "with" necesita un registro y la expresión es Integer [line: 2, column: 6]
