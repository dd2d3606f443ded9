SendLn(1); { never closed
// error: Error de compilación: comentario sin cerrar [line: 1, column: 12]
