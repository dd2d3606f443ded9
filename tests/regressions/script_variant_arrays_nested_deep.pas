// Variant arrays nested 300,000 deep: freeing them recursed once per level and overran the
// machine stack.
var v: Variant;
var i: Integer;
v := 0;
for i := 1 to 300000 do v := [v];
SendLn(Length(v));
v := 0;
SendLn('freed');
// expect: 1
// expect: freed
