var a: set of Integer;
var b: set of String;
a := a + b;
// error: Error de compilación: el operador "+" no se aplica a set of Integer y set of String [line: 3, column: 8]
