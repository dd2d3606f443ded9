// Float never narrows silently to Integer.
var i: Integer;
i := 2.5;
// error: Error de compilación: tipos incompatibles: se esperaba Integer y la expresión es Float [line: 3, column: 6]
