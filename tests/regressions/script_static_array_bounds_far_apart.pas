// Static array bounds as far apart as integers go: their distance overflowed a signed
// difference (undefined behaviour, and an empty array past the size check). Refused now,
// through a subrange type as well.
type TTodo = -9223372036854775807 - 1..9223372036854775807;
var a: array[TTodo] of Integer;
// error: Error de compilación: matriz estática demasiado grande [line: 5, column: 8]
