// Compound assignments.
var i: Integer := 10;
var f: Float := 1;
var s: String := 'a';
var v: Variant := 1;
i += 5; SendLn(i);       // expect: 15
i -= 3; SendLn(i);       // expect: 12
i *= 2; SendLn(i);       // expect: 24
f += 1; SendLn(f);       // expect: 2
f /= 4; SendLn(f);       // expect: 0.5
f *= 3; SendLn(f);       // expect: 1.5
f -= 0.5; SendLn(f);     // expect: 1
s += 'b'; s += 'c';
s := s + s;
SendLn(s);               // expect: abcabc
s := s + 'x' + IntToStr(i);
SendLn(s);               // expect: abcabcx24
v += 2.5; SendLn(v);     // expect: 3.5
var a: array of Integer := [1, 2];
a[1] += 40;
SendLn(a[1]);            // expect: 42
Inc(i); SendLn(i);       // expect: 25
Dec(i, 5); SendLn(i);    // expect: 20
// The left operand is read before a call on the right changes it.
var g: Integer := 1;
var t: String := 'a';
function Bump: Integer;
begin
  g := g + 10;
  t := t + 'z';
  Result := 1;
end;
g := g + Bump;
SendLn(g);               // expect: 2
t := t + IntToStr(Bump);
SendLn(t);               // expect: az1
