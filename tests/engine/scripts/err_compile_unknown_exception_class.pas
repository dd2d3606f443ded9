try
  SendLn(1);
except
  on E: EConvertError do SendLn(E.Message);
end;
// error: Error de compilación: se esperaba una clase de excepción y se encontró "EConvertError" [line: 4, column: 9]
