if True then
  break;
// error: Error de compilación: "Break" fuera de un bucle [line: 2, column: 3]
