// Records: type declarations, fields, copies on assignment and by-value parameters,
// records inside records and arrays, with.
type
  TPoint = record
    x, y: Float;
  end;
  TLine = record
    name: String;
    a, b: TPoint;
    tags: array [1..2] of String;
  end;

var p, q: TPoint;
p.x := 1.5; p.y := 2;
q := p;
q.x := 10;
SendLn(FloatToStr(p.x) + ' ' + FloatToStr(q.x));       // expect: 1.5 10

function Moved(pt: TPoint; dx: Float): TPoint;
begin
  pt.x := pt.x + dx;
  Result := pt;
end;
procedure Reset(var pt: TPoint);
begin
  pt.x := 0; pt.y := 0;
end;
var r: TPoint := Moved(p, 1);
SendLn(FloatToStr(p.x) + ' ' + FloatToStr(r.x));       // expect: 1.5 2.5
Reset(r);
SendLn(FloatToStr(r.x + r.y));                          // expect: 0
SendLn(FloatToStr(Moved(p, 2).x));                      // expect: 3.5

var l, m: TLine;
l.name := 'uno';
l.a := p;
l.b.y := 7;
l.tags[2] := 'dos';
m := l;
m.a.x := 99; m.tags[2] := 'cambiado'; m.name := 'otro';
SendLn(l.name + ' ' + FloatToStr(l.a.x) + ' ' + FloatToStr(l.b.y) + ' ' + l.tags[2]);  // expect: uno 1.5 7 dos
SendLn(m.name + ' ' + FloatToStr(m.a.x) + ' ' + m.tags[2]);  // expect: otro 99 cambiado

// Fresh records start with their fields' defaults; arrays of records copy their records.
var fresh: TLine;
SendLn('[' + fresh.name + '] ' + FloatToStr(fresh.a.x) + ' [' + fresh.tags[1] + ']');  // expect: [] 0 []
var pts: array of TPoint;
SetLength(pts, 2);
pts[1] := p;
pts[1].y := 5;
SendLn(FloatToStr(p.y) + ' ' + FloatToStr(pts[1].y) + ' ' + FloatToStr(pts[0].x));  // expect: 2 5 0
var fixed: array [1..2] of TPoint;
fixed[1].x := 4;
var copied: array [1..2] of TPoint;
copied := fixed;
copied[1].x := 8;
SendLn(FloatToStr(fixed[1].x) + ' ' + FloatToStr(copied[1].x));  // expect: 4 8

// with: the fields by their names, the innermost record first; a with on an array element.
with l do
begin
  name := name + '!';
  with a do x := x + y;
  SendLn(name + ' ' + FloatToStr(a.x));                 // expect: uno! 3.5
end;
with pts[1], l.b do
begin
  x := 1; y := 2;                                        // l.b is named last: its fields win
end;
SendLn(FloatToStr(pts[1].x) + ' ' + FloatToStr(l.b.x) + ' ' + FloatToStr(l.b.y));  // expect: 1.5 1 2
with Moved(p, 100) do SendLn(FloatToStr(x));            // expect: 101.5
procedure Local;
var t: TPoint;
begin
  with t do begin x := 3; y := 4; end;
  SendLn(FloatToStr(Sqrt(t.x * t.x + t.y * t.y)));
end;
Local;                                                  // expect: 5
var x: Integer := 42;
with p do ;
SendLn(x);                                              // expect: 42

// A record kept in a Variant is a copy too.
var v: Variant := p;
p.x := -1;
q := v;
SendLn(FloatToStr(q.x));                                // expect: 1.5
