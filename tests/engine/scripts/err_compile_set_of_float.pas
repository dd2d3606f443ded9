var s: set of Float;
// error: Error de compilación: un conjunto no admite elementos Float [line: 1, column: 8]
