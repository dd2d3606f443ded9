// Sets: constructors with ranges, in, union, difference, intersection, comparisons.
type TDigits = set of Integer;
var a, b: TDigits;
a := [1, 3, 5..8];
b := [2..4, 8];
function Show(s: TDigits): String;
var i: Integer;
begin
  Result := '';
  for i := 0 to 10 do
    if i in s then Result := Result + IntToStr(i);
end;
SendLn(Show(a));                            // expect: 135678
SendLn(Show(a + b));                        // expect: 12345678
SendLn(Show(a - b));                        // expect: 1567
SendLn(Show(a * b));                        // expect: 38
SendLn(Show(a + [0, 10]));                  // expect: 013567810
SendLn(Show([9] + a - [5..7]));             // expect: 1389
SendLn(Show([]));                           // expect: 
SendLn(a = [8, 7, 6, 5, 3, 1, 1]);          // expect: True
SendLn(a <> b);                             // expect: True
SendLn([3, 5] <= a);                        // expect: True
SendLn(a >= [2]);                           // expect: False
var n: Integer := 4;
SendLn((n in a) or (n in b));               // expect: True
SendLn(n + 1 in [1..n * 2]);                // expect: True
SendLn(n in [1..n - 1]);                    // expect: False
var letters: set of String := ['a'..'e', 'z'];
var c: String := 'c';
SendLn((c in letters) and not ('f' in letters) and ('z' in letters));  // expect: True
letters := letters - ['a'..'d'];
SendLn(Length(letters));                    // expect: 2
var empty: TDigits;
SendLn(3 in empty);                         // expect: False
SendLn(Show([n..2]));                       // expect: 
var built: TDigits;
Include(built, 4); Include(built, 2); Include(built, 4);
var alias: TDigits := built;
Exclude(built, 4); Exclude(built, 9);
SendLn(Show(built) + ' ' + Show(alias));    // expect: 2 24
