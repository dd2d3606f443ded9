// Variables, constants, types and arrays.
const N = 5;
const Greeting: String = 'hola';
const Half = 1 / 2;
var a, b: Integer;
    f: Float := 1;
var t := 'text';
var arr: array [1..N] of Float;
var dyn: array of String;
var grid: array [1..2, 1..3] of Integer;
type TNums = array of Integer;
var nums: TNums;
a := 2; b := a * N;
SendLn(b);                              // expect: 10
SendLn(f / 4);                          // expect: 0.25
SendLn(t + ' ' + Greeting);             // expect: text hola
SendLn(Half);                           // expect: 0.5
SendLn(Low(arr));                       // expect: 1
SendLn(High(arr));                      // expect: 5
SendLn(Length(arr));                    // expect: 5
for a := Low(arr) to High(arr) do arr[a] := a * 1.5;
SendLn(arr[4]);                         // expect: 6
SendLn(Length(dyn));                    // expect: 0
SetLength(dyn, 3);
dyn[0] := 'x'; dyn[2] := 'z';
SendLn(dyn[0] + '|' + dyn[1] + '|' + dyn[2]); // expect: x||z
SendLn(High(dyn));                      // expect: 2
SetLength(dyn, 1);
SendLn(Length(dyn));                    // expect: 1
grid[2, 3] := 7;
grid[1][2] := 4;
SendLn(grid[2][3] + grid[1, 2]);        // expect: 11
// Static arrays copy on assignment, dynamic arrays share.
var c1, c2: array [0..1] of Integer;
c1[0] := 1; c2 := c1; c2[0] := 2;
SendLn(c1[0]);                          // expect: 1
var d1, d2: array of Integer;
SetLength(d1, 1); d1[0] := 1; d2 := d1; d2[0] := 2;
SendLn(d1[0]);                          // expect: 2
nums := [3, 4, 5];
SendLn(nums[1] + Length(nums));         // expect: 7
var s: String := 'hello';
SendLn(s[1] + s[5]);                    // expect: ho
s[1] := 'j';
SendLn(s);                              // expect: jello
SetLength(s, 2);
SendLn(s + '|');                        // expect: je|
begin
  var inner: Integer := 3;
  SendLn(inner);                        // expect: 3
end;
var v: Variant;
v := 5; SendLn(v + 1);                  // expect: 6
v := 'five'; SendLn(v + '!');           // expect: five!
v := 2.5; SendLn(v * 2);                // expect: 5
