// Exit with a value, function-name results, calls without parentheses.
function Sign(x: Float): Integer;
begin
  if x > 0 then Exit(1);
  if x < 0 then Exit(-1);
  Result := 0;
end;
function Answer: Integer;
begin
  Answer := 42;
end;
function FirstEven(const a: array of Integer): Integer;
var i: Integer;
begin
  Result := -1;
  for i := 0 to High(a) do
    if a[i] mod 2 = 0 then
    begin
      Result := a[i];
      Exit;
    end;
end;
SendLn(Sign(-2.5));              // expect: -1
SendLn(Sign(0));                 // expect: 0
SendLn(Answer + Answer());       // expect: 84
SendLn(FirstEven([3, 5, 8, 10])); // expect: 8
SendLn(FirstEven([]));           // expect: -1
var r: Float := Random;
SendLn((r >= 0) and (r < 1));    // expect: True
begin
  SendLn('end.');                // expect: end.
end.
