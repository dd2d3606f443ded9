// 40 levels of an array holding the level below twice: Send spelled 2^40 items and hung,
// past any time-out. It now stops at the memory limit.
// memory: 1048576
var v: Variant;
var i: Integer;
v := 'abc';
for i := 1 to 40 do v := [v, v];
Send(v);
// error: Error de ejecución: memoria agotada: el texto de salida supera el límite [line: 8, column: 1]
