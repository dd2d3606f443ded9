// Standard string functions with their edge cases.
var s: String := 'Hello world';
SendLn(Copy(s, 1, 5));            // expect: Hello
SendLn(Copy(s, 7, 100));          // expect: world
SendLn('[' + Copy(s, 20, 2) + ']'); // expect: []
SendLn(Copy(s, 0, 2));            // expect: He
SendLn(Copy(s, 7));               // expect: world
SendLn(Pos('o', s));              // expect: 5
SendLn(Pos('xyz', s));            // expect: 0
SendLn(Pos('', s));               // expect: 0
Insert('big ', s, 7);
SendLn(s);                        // expect: Hello big world
Delete(s, 1, 6);
SendLn(s);                        // expect: big world
Delete(s, 50, 2);
SendLn(s);                        // expect: big world
Insert('!', s, 100);
SendLn(s);                        // expect: big world!
SendLn(StrToInt(' 42'));          // expect: 42
SendLn(StrToInt('-$10'));         // expect: -16
SendLn(StrToIntDef('4x', -1));    // expect: -1
SendLn(IntToStr(-15));            // expect: -15
SendLn(IntToHex(255, 4));         // expect: 00FF
SendLn(IntToHex(-1));             // expect: FFFFFFFFFFFFFFFF
SendLn(UpperCase('ñandú abc'));   // expect: ñANDú ABC
SendLn(AnsiUpperCase('ñandú abc')); // expect: ÑANDÚ ABC
SendLn(LowerCase('ABC Ñ'));       // expect: abc Ñ
SendLn(AnsiLowerCase('ABC Ñ'));   // expect: abc ñ
SendLn(CompareStr('a', 'b'));     // expect: -1
SendLn(CompareStr('abc', 'ab'));  // expect: 1
SendLn(CompareText('ABC', 'abc')); // expect: 0
SendLn(AnsiCompareText('ÑU', 'ñu')); // expect: 0
SendLn(AnsiCompareStr('b', 'a')); // expect: 1
SendLn(Chr(65) + Chr(97));        // expect: Aa
SendLn(Ord('A'));                 // expect: 65
SendLn(Ord(True));                // expect: 1
SendLn(StringOfChar('-', 5));     // expect: -----
SendLn(Length(OneWay('secret')));  // expect: 16
SendLn(OneWay('a') = OneWay('a')); // expect: True
SendLn(BoolToStr(False));         // expect: False
