// An array that holds itself: Send recursed without end and overran the machine stack.
var a: array of Variant;
SetLength(a, 2);
a[0] := a;
a[1] := 'x';
SendLn(a);
// Arrays that hold themselves are never freed; this one lets go so leak checks stay quiet.
a[0] := 0;
// expect: [[...], x]
