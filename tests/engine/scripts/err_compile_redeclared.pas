var a: Integer;
var A: String;
// error: Error de compilación: identificador redeclarado: "A" [line: 2, column: 5]
