type TPoint = record x, y: Float; end;
var p: TPoint;
p.z := 1;
// error: Error de compilación: campo desconocido: "z" en TPoint [line: 3, column: 3]
