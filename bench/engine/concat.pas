// A string of 1,000,000 two-character pieces, appended one at a time.
var s: String := '';
var i: Integer;
for i := 1 to 1000000 do
  s := s + 'ab';
SendLn(IntToStr(Length(s)));
