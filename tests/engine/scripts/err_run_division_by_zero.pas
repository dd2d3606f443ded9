// Output sent before the error stays.
var a: Integer := 0;
SendLn('before');
SendLn(10 div a);
SendLn('after');
// expect: before
// error: Error de ejecución: división por cero [line: 4, column: 11]
