// memory: 1048576
// A set range beyond the memory ceiling ends the run instead of filling the memory.
var n: Integer := 1000000000;
var s: set of Integer := [1..n];
// error: Error de ejecución: memoria agotada: un texto o una matriz supera el límite de 1 MB [line: 4, column: 26]
