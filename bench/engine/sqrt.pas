// 5,000,000 calls of a host function.
var s: Float := 0;
var i: Integer;
for i := 1 to 5000000 do
  s := s + Sqrt(i);
SendLn(Format('%.3f', [s]));
