// An unknown name stops compiling; nothing runs.
SendLn('never');
x := 1;
// error: Error de compilación: identificador desconocido: "x" [line: 3, column: 1]
