// Routines declared inside routines see the enclosing routine's parameters and locals,
// at any depth, in recursion and through var parameters.
function Sum(const items: array of Integer): Integer;
var total: Integer;
  procedure Add(v: Integer);
  begin
    total := total + v;
  end;
var i: Integer;
begin
  total := 0;
  for i := 0 to High(items) do Add(items[i]);
  Result := total;
end;
SendLn(Sum([1, 2, 3, 4]));                  // expect: 10

procedure Outer(var log: String; depth: Integer);
var level: String := 'outer';
  function Middle(k: Integer): String;
  var mine: Integer := k * 10;
    function Inner: String;
    begin
      log := log + '<' + level + IntToStr(mine) + IntToStr(depth) + '>';
      Result := 'in' + IntToStr(mine);
    end;
  begin
    if k > 1 then Result := Middle(k - 1) + ',' + Inner
    else Result := Inner;
  end;
begin
  SendLn(Middle(2));
end;
var log: String := '';
Outer(log, 7);                              // expect: in10,in20
SendLn(log);                                // expect: <outer107><outer207>

// The nested routine's frame link survives recursion of the enclosing routine.
function Count(n: Integer): Integer;
  function Here: Integer;
  begin
    Result := n;
  end;
begin
  if n = 0 then Result := 0
  else Result := Count(n - 1) * 10 + Here;
end;
SendLn(Count(4));                           // expect: 1234

// Sibling routines, forward, and a nested function's Result beside its outer's.
function Twice(x: Integer): Integer;
  function Half(v: Integer): Integer; forward;
  function Double(v: Integer): Integer;
  begin
    if v > 100 then Result := Half(v) else Result := v * 2;
  end;
  function Half(v: Integer): Integer;
  begin
    Result := v div 2 + x;
  end;
begin
  Result := Double(x) + Double(1000);
end;
SendLn(Twice(3));                           // expect: 509

// A nested routine's for loop over an outer variable, and "in" on one.
procedure Loops;
var i: Integer;
  procedure Run;
  begin
    for i := 1 to 3 do Send(i);
    SendLn(i in [3, 4]);
  end;
begin
  Run;
  SendLn(i);
end;
Loops;                                      // expect: 123True
                                            // expect: 3
