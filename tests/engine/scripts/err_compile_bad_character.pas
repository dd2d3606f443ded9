var a: Integer;
a := 1 ? 2;
// error: Error de compilación: carácter no válido "?" [line: 2, column: 8]
