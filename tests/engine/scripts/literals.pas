// Literals, comments and case-insensitive words.
{ a brace comment }
(* a parenthesis-star
   comment over two lines *)
SendLn(IntToStr(42));                 // expect: 42
SendLn(IntToStr($1F));                // expect: 31
SendLn(IntToStr($ff + 1));            // expect: 256
SendLn(FloatToStr(1.5));              // expect: 1.5
SendLn(FloatToStr(2e3));              // expect: 2000
SendLn(FloatToStr(2.5E-3));           // expect: 0.0025
SendLn('it''s');                      // expect: it's
SendLn('');                           // expect:
Send('a'#13#10'b'); SendLn;           // expect: a
                                      // expect: b
SendLn(#65#$42'C');                   // expect: ABC
SENDLN('Ñandú');                      // expect: Ñandú
sendln(IntToStr(Length('Ñandú')));    // expect: 5
if TRUE and not false then SendLn('bools'); // expect: bools
SendLn(True);                         // expect: True
SendLn(7);                            // expect: 7
SendLn(0.1 + 0.2);                    // expect: 0.3
SendLn(1e20);                         // expect: 1E20
SendLn(9223372036854775807);          // expect: 9223372036854775807
