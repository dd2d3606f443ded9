// Records of two declarations do not mix, even with the same fields.
type TA = record x: Integer; end;
type TB = record x: Integer; end;
var a: TA;
var b: TB;
a := b;
// error: Error de compilación: tipos incompatibles: se esperaba TA y la expresión es TB [line: 6, column: 6]
