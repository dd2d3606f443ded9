// try/except/finally, raise and "on E: Exception do": the library's run-time errors are
// catchable, E.Message is their text without position.
try
  SendLn(StrToInt('12a'));
  SendLn('never');
except
  on E: Exception do SendLn('caught: ' + E.Message);
end;                                          // expect: caught: '12a' no es un número entero válido
var zero: Integer := 0;
try
  SendLn(10 div zero);
except
  SendLn('plain except');                     // expect: plain except
end;
try
  raise Exception.Create('own error');
except
  on E: Exception do SendLn(E.Message);       // expect: own error
end;

// An error deep in calls unwinds their frames; the caller's locals are intact afterwards.
function Deep(n: Integer): Integer;
var a: array [1..2] of Integer;
begin
  if n = 0 then Result := a[n]
  else Result := Deep(n - 1) + 1;
end;
function Guarded(k: Integer): String;
var local: String := 'kept';
begin
  try
    Result := IntToStr(Deep(k));
  except
    on E: Exception do Result := local + ': ' + E.Message;
  end;
end;
SendLn(Guarded(5));                           // expect: kept: índice fuera de rango: 0 (1..2)
SendLn(Guarded(5));                           // expect: kept: índice fuera de rango: 0 (1..2)

// finally runs on normal completion, on exit, on break and on an error.
procedure WithExit;
begin
  try
    Send('body ');
    exit;
    Send('never ');
  finally
    SendLn('finally');
  end;
end;
WithExit;                                     // expect: body finally
var i: Integer;
for i := 1 to 5 do
  try
    if i = 3 then break;
    Send(i);
  finally
    Send('f');
  end;
SendLn;                                       // expect: 1f2ff
try
  try
    raise Exception.Create('inner');
  finally
    Send('cleanup ');
  end;
except
  on E: Exception do SendLn('then ' + E.Message);
end;                                          // expect: cleanup then inner
function Computed: Integer;
begin
  Result := 1;
  try
    Result := 2;
  finally
    Result := Result * 10;
  end;
end;
SendLn(Computed);                             // expect: 20

// Nested try: the inner handler takes its error; a raise in a handler goes outwards.
try
  try
    raise Exception.Create('first');
  except
    on E: Exception do
    begin
      Send('inner saw ' + E.Message + '; ');
      raise Exception.Create('second');
    end;
  end;
except
  on E: Exception do SendLn('outer saw ' + E.Message);
end;                                          // expect: inner saw first; outer saw second

// A bare raise passes the error being handled on, unchanged.
try
  try
    SendLn(Copy('abc', 1, 2) + IntToStr(StrToInt('x')));
  except
    Send('logged; ');
    raise;
  end;
except
  on Failure: Exception do SendLn(Failure.Message);
end;                                          // expect: logged; 'x' no es un número entero válido

// An exception is a value: kept, changed and raised again.
var saved: Exception;
try
  raise Exception.Create('kept');
except
  on E: Exception do saved := E;
end;
saved.Message := saved.Message + ' and changed';
try
  raise saved;
except
  on E: Exception do SendLn(E.Message);       // expect: kept and changed
end;

// Errors in a handler's loop, an empty try, and an except with nothing to catch.
var count: Integer := 0;
for i := 1 to 3 do
  try
    if i <> 2 then raise Exception.Create(IntToStr(i));
  except
    on E: Exception do count := count + StrToInt(E.Message);
  end;
SendLn(count);                                // expect: 4
try
except
end;
try
  SendLn('no error');                         // expect: no error
except
  SendLn('never');
end;

// After an inner try handled its own error, a bare raise still means the outer one.
try
  try
    raise Exception.Create('outer');
  except
    try
      raise Exception.Create('inner');
    except
      Send('inner handled; ');
    end;
    raise;
  end;
except
  on E: Exception do SendLn(E.Message);       // expect: inner handled; outer
end;
// continue through a finally, and a finally left by exit drops the pending error.
for i := 1 to 3 do
  try
    if i = 2 then continue;
    Send(i);
  finally
    Send('.');
  end;
SendLn;                                       // expect: 1..3.
function Dropped: String;
begin
  Result := 'dropped';
  try
    raise Exception.Create('lost');
  finally
    exit;
  end;
end;
SendLn(Dropped);                              // expect: dropped
