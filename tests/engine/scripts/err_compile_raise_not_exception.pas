try
  raise 'texto';
except
end;
// error: Error de compilación: se esperaba una excepción y la expresión es String [line: 2, column: 9]
