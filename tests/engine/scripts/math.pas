// Standard maths: rounding halves to even, truncation, powers, roots, trigonometry.
SendLn(Round(2.5));           // expect: 2
SendLn(Round(3.5));           // expect: 4
SendLn(Round(-2.5));          // expect: -2
SendLn(Round(2.51));          // expect: 3
SendLn(Round(7));             // expect: 7
SendLn(Trunc(-2.7));          // expect: -2
SendLn(Floor(-2.5));          // expect: -3
SendLn(Ceil(2.1));            // expect: 3
SendLn(Int(-2.7));            // expect: -2
SendLn(Frac(2.75));           // expect: 0.75
SendLn(Exp(0));               // expect: 1
SendLn(Ln(Exp(2)));           // expect: 2
SendLn(Power(2, 10));         // expect: 1024
SendLn(Power(4, 0.5));        // expect: 2
SendLn(LogN(10, 1000));       // expect: 3
SendLn(Sqr(3));               // expect: 9
SendLn(Sqr(1.5));             // expect: 2.25
SendLn(Sqrt(16));             // expect: 4
SendLn(Abs(-4));              // expect: 4
SendLn(Abs(-4.5));            // expect: 4.5
SendLn(Sin(0) + Cos(0));      // expect: 1
SendLn(Round(Tan(Pi / 4) * 1000)); // expect: 1000
SendLn(Pi);                   // expect: 3.14159265358979
SendLn(Odd(3));               // expect: True
var i: Integer := Round(1.5) + Trunc(1.9);
SendLn(i);                    // expect: 3
