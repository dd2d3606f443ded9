// global: Total=5
var Total: Float;
// error: Error de compilación: identificador redeclarado: "Total" [line: 2, column: 5]
