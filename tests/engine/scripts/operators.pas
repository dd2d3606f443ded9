// Precedence, kinds of results and short-circuit evaluation.
var calls: Integer := 0;
function Touch(b: Boolean): Boolean;
begin
  calls := calls + 1;
  Result := b;
end;

SendLn(2 + 3 * 4);            // expect: 14
SendLn((2 + 3) * 4);          // expect: 20
SendLn(-2 * -3);              // expect: 6
SendLn(7 div 2);              // expect: 3
SendLn(-7 div 2);             // expect: -3
SendLn(7 mod 3);              // expect: 1
SendLn(-7 mod 3);             // expect: -1
SendLn(7 / 2);                // expect: 3.5
SendLn(6 / 3);                // expect: 2
SendLn(1 shl 10);             // expect: 1024
SendLn(1024 shr 3);           // expect: 128
SendLn(12 and 10);            // expect: 8
SendLn(12 or 3);              // expect: 15
SendLn(12 xor 10);            // expect: 6
SendLn(not 0);                // expect: -1
SendLn(1 + 2.5);              // expect: 3.5
SendLn('ab' + 'cd' + 'e');    // expect: abcde
SendLn(3 > 2);                // expect: True
SendLn(2.5 <= 2);             // expect: False
SendLn('abc' < 'abd');        // expect: True
SendLn('B' > 'a');            // expect: False
SendLn(1 = 1.0);              // expect: True
SendLn(False < True);         // expect: True
SendLn(True xor True);        // expect: False
SendLn(not (1 > 2) and (3 <> 4)); // expect: True
if Touch(False) and Touch(True) then SendLn('no');
SendLn(calls);                // expect: 1
if Touch(True) or Touch(True) then SendLn('yes'); // expect: yes
SendLn(calls);                // expect: 2
SendLn(5 in [1, 3, 5]);       // expect: True
SendLn(4 in [1..3, 7]);       // expect: False
SendLn(9223372036854775807 + 1); // expect: -9223372036854775808
