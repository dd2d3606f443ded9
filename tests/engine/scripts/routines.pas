// Procedures and functions: parameters, Result, Exit, recursion, forward.
function Add(a, b: Integer): Integer;
begin
  Result := a + b;
end;

function Twice(x: Float): Float;
begin
  Twice := x * 2;
end;

procedure Swap(var x, y: Integer);
var t: Integer;
begin
  t := x; x := y; y := t;
end;

function Fact(n: Integer): Integer;
begin
  if n <= 1 then Exit(1);
  Result := n * Fact(n - 1);
end;

function Join(const parts: array of String; sep: String): String;
var i: Integer;
begin
  Result := '';
  for i := 0 to High(parts) do
  begin
    if i > 0 then Result := Result + sep;
    Result := Result + parts[i];
  end;
end;

procedure Grow(var s: String; var list: array of Integer);
begin
  s := s + '!';
  SetLength(list, Length(list) + 1);
  list[High(list)] := Length(list);
end;

function IsEven(n: Integer): Boolean; forward;
function IsOdd(n: Integer): Boolean;
begin
  if n = 0 then Result := False else Result := IsEven(n - 1);
end;
function IsEven(n: Integer): Boolean;
begin
  if n = 0 then Result := True else Result := IsOdd(n - 1);
end;

var p: Integer := 1;
var q: Integer := 2;
SendLn(Add(2, 3));                  // expect: 5
SendLn(Twice(1.25));                // expect: 2.5
SendLn(Twice(3));                   // expect: 6
Swap(p, q);
SendLn(IntToStr(p) + IntToStr(q));  // expect: 21
SendLn(Fact(20));                   // expect: 2432902008176640000
var words: array of String := ['a', 'b', 'c'];
SendLn(Join(words, ', '));          // expect: a, b, c
var text: String := 'hi';
var list: array of Integer;
Grow(text, list); Grow(text, list);
SendLn(text + ' ' + IntToStr(list[0] + list[1])); // expect: hi!! 3
SendLn(IsEven(10));                 // expect: True
SendLn(IsOdd(7));                   // expect: True
function Counter: Integer;
begin
  p := p + 1;
  Result := p;
end;
SendLn(Counter + Counter);          // expect: 7
