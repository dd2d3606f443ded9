// Subrange types: bounds that are numbers, characters, named constants or negative; as named
// types, variable types, set bases and array indexes; Low, High, Ord, for and case over them;
// and every way of storing a value that does not fit (each caught here, with its text).
const Max = 31;
const Desde = -5;
type
  TDia = 1..Max;
  TDias = set of 1..31;
  TLetra = 'a'..'z';
  TLetras = set of 'a'..'z';
  TDelta = Desde..-Desde;
  TCuenta = array['a'..'z'] of Integer;

function Lista(s: TDias): String;
var d: TDia;
begin
  Result := '';
  for d := Low(TDia) to High(TDia) do
    if d in s then Result := Result + IntToStr(d) + ' ';
end;

var d: TDia;
d := 15;
SendLn(d);                                           // expect: 15
SendLn(IntToStr(Low(TDia)) + '..' + IntToStr(High(d)));  // expect: 1..31
SendLn(Ord(d) * 2);                                  // expect: 30

var dias: TDias := [1, 15, 31];
Include(dias, d + 1);
Exclude(dias, 1);
SendLn(Lista(dias));                                 // expect: 15 16 31 
dias := dias + [2..4] - [31];
SendLn(Lista(dias));                                 // expect: 2 3 4 15 16 
var semana: set of 1..7 := [1..5];
SendLn(Lista(semana));                               // expect: 1 2 3 4 5 

var vocales: TLetras := ['a', 'e', 'i', 'o', 'u'];
var l: TLetra := 'e';
if (l in vocales) and not ('z' in vocales) then SendLn('vocal');  // expect: vocal
SendLn(Ord(l) - Ord(Low(TLetra)));                   // expect: 4
SendLn(Low(TLetra) + High(l));                       // expect: az
var mayusculas: set of 'A'..'Z' := ['A'..'C'];
Include(mayusculas, 'Z');
SendLn(Length(mayusculas));                          // expect: 4

var cuenta: TCuenta;
var texto: String := 'banana';
var i: Integer;
for i := 1 to Length(texto) do
  cuenta[texto[i]] := cuenta[texto[i]] + 1;
SendLn(IntToStr(cuenta['a']) + ' ' + IntToStr(cuenta['n']) + ' ' + IntToStr(cuenta['z']));  // expect: 3 2 0
SendLn(Low(cuenta) + High(TCuenta) + ' ' + IntToStr(Length(cuenta)));  // expect: az 26

var horas: array[TDia] of Integer;
horas[Max] := 8;
SendLn(horas[31] + horas[1]);                        // expect: 8
SendLn(IntToStr(Low(horas)) + ' ' + IntToStr(High(horas)));  // expect: 1 31

var cuadrados: array[TDelta] of Integer;
var k: TDelta;
for k := Low(TDelta) to High(TDelta) do cuadrados[k] := k * k;
SendLn(IntToStr(cuadrados[-5]) + ' ' + IntToStr(cuadrados[0]) + ' ' + IntToStr(cuadrados[5]));  // expect: 25 0 25
var m: -5..5 := -5;
Inc(m, 10);
SendLn(m);                                           // expect: 5
var tabla: array[1..2, 'x'..'y'] of String;
tabla[2, 'y'] := 'ok';
SendLn(tabla[2]['y']);                               // expect: ok

function Siguiente(x: TDia): TDia;
begin
  if x = High(TDia) then Result := Low(TDia) else Result := x + 1;
end;
SendLn(IntToStr(Siguiente(30)) + ' ' + IntToStr(Siguiente(Siguiente(30))));  // expect: 31 1

type TFecha = record
  dia: TDia;
  mes: 1..12;
end;
var f: TFecha;
f.dia := 28;
f.mes := 2;
case f.mes of
  1..6: SendLn('primer semestre');                   // expect: primer semestre
  7..12: SendLn('segundo semestre');
end;
var n: Integer := d;
n := n + f.dia;
SendLn(n);                                           // expect: 43

// Values that do not fit: each store is refused and the variable keeps its value.
procedure Avanza(var x: TDia);
begin
  x := x + 1;
end;
var grande: Integer := 32;
var letra: String := 'A';
var v: Variant := 0;
procedure Prueba(nombre: String; paso: Integer);
begin
  try
    case paso of
      1: d := grande;
      2: begin d := 31; Inc(d); end;
      3: d += 20;
      4: Siguiente(grande);
      5: f.dia := grande - 40;
      6: l := letra;
      7: l := texto;
      8: cuenta[letra] := 1;
      9: Include(dias, grande);
      10: dias := [1..grande];
      11: horas[grande] := 1;
      12: d := v;
      13: d *= 3;
      14: for d := 30 to grande do ;
      15: Avanza(d);
    end;
    SendLn(nombre + ': sin error');
  except
    on E: Exception do SendLn(nombre + ': ' + E.Message);
  end;
end;
d := 20;
Prueba('asignación', 1);      // expect: asignación: valor fuera de rango: 32 (1..31)
SendLn(d);                    // expect: 20
Prueba('Inc', 2);             // expect: Inc: valor fuera de rango: 32 (1..31)
SendLn(d);                    // expect: 31
Prueba('+=', 3);              // expect: +=: valor fuera de rango: 51 (1..31)
Prueba('parámetro', 4);       // expect: parámetro: valor fuera de rango: 32 (1..31)
Prueba('campo', 5);           // expect: campo: valor fuera de rango: -8 (1..31)
Prueba('carácter', 6);        // expect: carácter: valor fuera de rango: 'A' ('a'..'z')
SendLn(l);                    // expect: e
Prueba('texto', 7);           // expect: texto: valor fuera de rango: 'banana' ('a'..'z')
Prueba('índice', 8);          // expect: índice: índice fuera de rango: 'A' ('a'..'z')
Prueba('Include', 9);         // expect: Include: valor fuera de rango: 32 (1..31)
Prueba('conjunto', 10);       // expect: conjunto: valor fuera de rango: 32 (1..31)
SendLn(Lista(dias));          // expect: 2 3 4 15 16 
Prueba('matriz', 11);         // expect: matriz: índice fuera de rango: 32 (1..31)
Prueba('Variant', 12);        // expect: Variant: valor fuera de rango: 0 (1..31)
Prueba('*=', 13);             // expect: *=: valor fuera de rango: 93 (1..31)
Prueba('for', 14);            // expect: for: valor fuera de rango: 32 (1..31)
SendLn(d);                    // expect: 31
Prueba('var', 15);            // expect: var: valor fuera de rango: 32 (1..31)
d := 30;
Prueba('var', 15);            // expect: var: sin error
SendLn(d);                    // expect: 31
