// 10,000,000 iterations of integer arithmetic.
var s: Integer := 0;
var i: Integer;
for i := 1 to 10000000 do
  s := s + i mod 7;
SendLn(IntToStr(s));
