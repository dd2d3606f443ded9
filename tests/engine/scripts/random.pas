// A seed repeats its sequence; values stay in range.
var i, a, b: Integer;
var ok: Boolean := True;
SetRandSeed(1234);
a := Random(1000);
SetRandSeed(1234);
b := Random(1000);
SendLn(a = b);                      // expect: True
SendLn(RandSeed <> 1234);           // expect: True
for i := 1 to 1000 do
begin
  a := Random(10);
  if (a < 0) or (a > 9) then ok := False;
  if (Random < 0) or (Random >= 1) then ok := False;
end;
SendLn(ok);                         // expect: True
Randomize;
var g: Float := 0;
for i := 1 to 2000 do g := g + RandG(10, 1);
SendLn(Abs(g / 2000 - 10) < 0.2);   // expect: True
