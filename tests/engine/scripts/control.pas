// if, case, for, while, repeat, break, continue, exit.
var i: Integer;
var s: String := '';
for i := 1 to 5 do s := s + IntToStr(i);
SendLn(s);                                    // expect: 12345
s := '';
for i := 5 downto 1 do s := s + IntToStr(i);
SendLn(s);                                    // expect: 54321
s := '';
for i := 3 to 1 do s := s + 'x';
SendLn('[' + s + ']');                        // expect: []
i := 0;
while i < 10 do
begin
  i := i + 1;
  if i mod 2 = 0 then continue;
  if i > 7 then break;
  Send(i);
end;
SendLn;                                       // expect: 1357
i := 0;
repeat
  i := i + 3;
until i >= 10;
SendLn(i);                                    // expect: 12
for i := 1 to 12 do
  case i of
    1: Send('a');
    2, 3: Send('b');
    4..6: Send('c');
    7..8, 10: begin Send('d'); end;
  else
    Send('-');
  end;
SendLn;                                       // expect: abbcccdd-d--
s := 'dos';
case s of
  'uno': SendLn(1);
  'dos': SendLn(2);                           // expect: 2
end;
if i > 100 then SendLn('big') else if i > 10 then SendLn('medium') else SendLn('small'); // expect: medium
for var k := 1 to 3 do
  for var j := 1 to 3 do
  begin
    if j = 2 then break;
    Send(IntToStr(k) + IntToStr(j) + ' ');
  end;
SendLn;                                       // expect: 11 21 31 
procedure Early(n: Integer);
begin
  if n > 0 then exit;
  SendLn('not positive');
end;
Early(1);
Early(0);                                     // expect: not positive
SendLn('before exit');                        // expect: before exit
exit;
SendLn('never');
