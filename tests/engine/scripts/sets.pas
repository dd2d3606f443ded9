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

// "x in [...]" on a routine's own parameters, locals, var parameter and Result, at the top
// level and nested: each test reads the variable again, and that second read must stay in the
// running routine's frame.
function Tags(c: Integer; var seen: Integer): String;
var d: Integer;
var w: String := 'b';
  function Inner(k: Integer): String;
  var own: Integer := k + 1;
  begin
    if own in [2, 5..6] then Result := 'in' else Result := 'out';
    if Result in ['in'] then Result := Result + '!';
  end;
begin
  d := c * 2;
  seen := c;
  if c in [1, 3..5] then Result := 'listed' else Result := 'other';
  if d in [8] then Result := Result + '+8';
  if seen in [2..3] then Result := Result + '+seen';
  if w in ['a', 'b'] then Result := Result + '+b';
  Result := Result + ' ' + Inner(c);
end;
var seen: Integer;
SendLn(Tags(4, seen));                      // expect: listed+8+b in!
SendLn(Tags(2, seen));                      // expect: other+seen+b out
SendLn(Tags(3, seen) + ' ' + IntToStr(seen));  // expect: listed+seen+b out 3
