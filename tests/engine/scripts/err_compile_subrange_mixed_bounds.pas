type TRaro = 1..'z';
// error: Error de compilación: los límites del subrango son de tipos distintos: Integer y String [line: 1, column: 17]
