// Default parameters: trailing ones may be left out, in any kind.
function Greet(name: String; greeting: String = 'Hola'; times: Integer = 1): String;
var i: Integer;
begin
  Result := '';
  for i := 1 to times do Result := Result + greeting + ' ' + name + '. ';
end;
SendLn(Greet('Ana'));                       // expect: Hola Ana. 
SendLn(Greet('Ana', 'Adiós'));              // expect: Adiós Ana. 
SendLn(Greet('Ana', 'Eh', 2));              // expect: Eh Ana. Eh Ana. 
function YesNo(b: Boolean = True): String; forward;
procedure Show(x: Float = 1.5; flag: Boolean = True; n: Float = 2);
begin
  SendLn(FloatToStr(x) + ' ' + YesNo(flag) + ' ' + FloatToStr(n));
end;
function YesNo(b: Boolean): String;
begin
  if b then Result := 'si' else Result := 'no';
end;
Show;                                       // expect: 1.5 si 2
Show();                                     // expect: 1.5 si 2
Show(3, False);                             // expect: 3 no 2
const Base = 10;
function Scaled(v: Integer; factor: Integer = Base * 2): Integer;
begin
  Result := v * factor;
end;
SendLn(Scaled(2));                          // expect: 40
SendLn(YesNo);                              // expect: si
