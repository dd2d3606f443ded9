// The engine as its hosts see it: globals in and out, libraries with kind-checked
// functions, per-engine library state, stop requests and the template evaluator's usage.
#include <gtest/gtest.h>

#include <pthread.h>

#include <chrono>
#include <thread>

#include "scripting/engine/ScriptEngine.h"

namespace pel::script {
namespace {

// ---- a small test library ------------------------------------------------------------

struct CounterState : LibraryState {
  // destroyed is static, so it outlives every engine and is shared by every test in the binary;
  // StateLivesAsLongAsTheEngine resets it to zero, then reads it after its engine's scope closes
  // to count how many states were torn down.
  static inline int destroyed = 0;
  int calls = 0;
  ~CounterState() override { ++destroyed; }
};

// Declared ahead because Count needs the library's address as the key for its state, and that
// lookup appears before the function table and the library are defined.
const Library& TestLibrary();

// Registered as "N" for both argument and result, so the argument arrives as Integer or Float. An
// Integer stays an Integer (21 gives 42); any other kind takes the float branch (1.25 gives 2.5).
void Twice(ScriptEngine&, std::span<Value> a, Value& r) {
  if (a[0].kind == Kind::Integer) r = Value::Integer(a[0].i * 2);
  else r = Value::Float(a[0].f * 2);
}
// The "A" kind lets any kind through unconverted, and the kind's name comes back as text: 1, 1.5,
// 's' and True give Integer, Float, String and Boolean.
void KindOf(ScriptEngine&, std::span<Value> a, Value& r) { r = Value::String(KindName(a[0].kind)); }
// Returns a String although its signature promises "I", so the engine's result check ends the run
// with a kind error at the call's position.
void WrongResult(ScriptEngine&, std::span<Value>, Value& r) { r = Value::String("oops"); }
// A plain ScriptError is catchable by a script's try statement; a handler sees "falla: " followed
// by the argument as E.Message.
void Fails(ScriptEngine&, std::span<Value> a, Value&) { throw ScriptError("falla: " + a[0].s); }
// The second argument true makes the error fatal: it passes every try and finally part and ends
// the run.
void FailsFatally(ScriptEngine&, std::span<Value>, Value&) { throw ScriptError("sin recursos", true); }
// State is keyed by the library's address, so the counter belongs to this engine. The
// pre-increment makes the first call return 1, so three calls return 3.
void Count(ScriptEngine& e, std::span<Value>, Value& r) {
  r = Value::Integer(++e.State<CounterState>(&TestLibrary()).calls);
}
// Only sets the request; the run ends at the engine's next check, so later calls in the same
// statement list may still be reached.
void Stop(ScriptEngine& e, std::span<Value>, Value&) { e.RequestStop(); }
// The index is checked against GlobalCount before it is narrowed to int, so a negative or too
// large index becomes a catchable script error rather than an out-of-range read.
void GlobalText(ScriptEngine& e, std::span<Value> a, Value& r) {
  const int64_t i = a[0].i;
  if (i < 0 || i >= e.GlobalCount()) throw ScriptError("no such global");
  r = Value::String(e.GlobalName(static_cast<int>(i)) + "=" + e.Global(static_cast<int>(i)).ToText());
}
// The "&I" parameter is by reference: writing into a[0] is what the engine copies back into the
// script's variable or array element, so 1 becomes 101 and 5 becomes 105.
void Bump(ScriptEngine&, std::span<Value> a, Value&) { a[0] = Value::Integer(a[0].i + 100); }
// The result is the number of arguments that actually arrived. With "I,?S,?B" the last two are
// optional, so Opt(1) gives 1 and Opt(1, 'a', False) gives 3.
void Opt(ScriptEngine&, std::span<Value> a, Value& r) { r = Value::Integer(static_cast<int64_t>(a.size())); }
// Walks the array's items and adds each as a float, so the mixed [1, 2.5, 3] sums to 6.5.
void Sum(ScriptEngine&, std::span<Value> a, Value& r) {
  double s = 0;
  for (const Value& v : a[0].Items()) s += v.AsFloat();
  r = Value::Float(s);
}
// Shares the name UpperCase with the standard library; which one a script reaches depends on the
// order the libraries were attached.
void OtherUpper(ScriptEngine&, std::span<Value>, Value& r) { r = Value::String("shadowed"); }

// Each entry gives the name, the function, comma-separated argument kinds (a leading ? marks
// optional, & marks by reference) and the result kind. Library's constructor validates these
// strings and throws on bad ones.
const FunctionReg kTestFunctions[] = {
    {"Twice", Twice, "N", "N"},
    {"KindOf", KindOf, "A", "S"},
    {"WrongResult", WrongResult, "", "I"},
    {"Fails", Fails, "S", "V"},
    {"FailsFatally", FailsFatally, "", "V"},
    {"Count", Count, "", "I"},
    {"Stop", Stop, "", "V"},
    {"GlobalText", GlobalText, "I", "S"},
    {"Bump", Bump, "&I", "V"},
    {"Opt", Opt, "I,?S,?B", "I"},
    {"Sum", Sum, "R", "F"},
    {"UpperCase", OtherUpper, "S", "S"},
};

// The function-local static builds the library once and always hands back the same object, so its
// address stays stable as the state key Count uses.
const Library& TestLibrary() {
  static const Library lib("Test", kTestFunctions);
  return lib;
}

// compiled and ok are kept apart because ok is only set once compiling succeeded; both start
// false.
struct RunResult {
  bool compiled = false;
  bool ok = false;
  std::string output;
  std::vector<std::string> messages;
};

// Compiles explicitly so a compile failure shows as compiled false. Output and messages are
// collected either way, so output sent before a run-time failure is kept.
RunResult RunScript(ScriptEngine& e, const std::string& text) {
  e.SetProgram(text);
  RunResult r;
  r.compiled = e.Compile();
  if (r.compiled) r.ok = e.Execute();
  r.output = e.Output();
  for (const Message& m : e.Messages()) r.messages.push_back(m.text);
  return r;
}

// Standard is attached before Test, so the standard UpperCase takes precedence over the test
// library's.
RunResult RunWithLibraries(const std::string& text) {
  ScriptEngine e;
  e.Attach(StandardLibrary());
  e.Attach(TestLibrary());
  return RunScript(e, text);
}

// ---- globals --------------------------------------------------------------------------

TEST(engine_HostGlobals, KeepTheirOrderAndComeBackWithTheScriptsValues) {
  ScriptEngine e;
  e.Attach(StandardLibrary());
  // SetGlobal returns the global's index, which follows insertion order starting at 0.
  EXPECT_EQ(e.SetGlobal("Precio", Value::Float(10)), 0);
  EXPECT_EQ(e.SetGlobal("Nombre", Value::String("caja")), 1);
  EXPECT_EQ(e.SetGlobal("Fecha", Value::Float(40303)), 2);
  EXPECT_EQ(e.SetGlobal("Pagado", Value::Boolean(false)), 3);
  EXPECT_EQ(e.SetGlobal("CALC", Value::Integer(7)), 4);
  // Setting a name again (any case) replaces the value in place.
  EXPECT_EQ(e.SetGlobal("precio", Value::Float(12.5)), 0);
  // Still five: re-setting "precio" reused slot 0, and the name keeps its first spelling.
  ASSERT_EQ(e.GlobalCount(), 5);
  EXPECT_EQ(e.GlobalName(0), "Precio");

  // Script names match globals in any case, so precio and PRECIO are both global 0: 12.5 * 2 gives
  // 25, and CALC + 1 sends 8.
  const RunResult r = RunScript(e,
                          "precio := PRECIO * 2;\n"
                          "Nombre := UpperCase(Nombre) + '!';\n"
                          "Fecha := Fecha + 1;\n"
                          "Pagado := not Pagado;\n"
                          "SendLn(CALC + 1);\n");
  ASSERT_TRUE(r.ok) << (r.messages.empty() ? "" : r.messages[0]);
  EXPECT_EQ(r.output, "8\r\n");
  const Value* p = e.FindGlobal("PRECIO");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->kind, Kind::Float);
  EXPECT_DOUBLE_EQ(p->f, 25);
  EXPECT_EQ(e.FindGlobal("nombre")->s, "CAJA!");
  EXPECT_DOUBLE_EQ(e.FindGlobal("Fecha")->f, 40304);
  EXPECT_EQ(e.FindGlobal("Pagado")->kind, Kind::Boolean);
  EXPECT_TRUE(e.FindGlobal("Pagado")->b);
  EXPECT_EQ(e.FindGlobal("Nada"), nullptr);
}

TEST(engine_HostGlobals, MayReceiveAnotherKind) {
  // A number variable whose global receives a text comes back as a text.
  ScriptEngine e;
  // No library is attached because the script only assigns a literal.
  e.SetGlobal("Total", Value::Float(3));
  const RunResult r = RunScript(e, "Total := 'tres';");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(e.FindGlobal("Total")->kind, Kind::String);
  EXPECT_EQ(e.FindGlobal("Total")->s, "tres");
}

TEST(engine_HostGlobals, UnassignedReadsAsZeroOrEmpty) {
  ScriptEngine e;
  e.Attach(StandardLibrary());
  // Value() carries no value; it reads as 0 in arithmetic and as empty text in concatenation, so V
  // + 1 sends 1 and '[' + V + ']' sends [].
  e.SetGlobal("V", Value());
  const RunResult r = RunScript(e, "SendLn(V + 1); SendLn('[' + V + ']');");
  ASSERT_TRUE(r.ok) << r.messages[0];
  EXPECT_EQ(r.output, "1\r\n[]\r\n");
}

TEST(engine_HostGlobals, NativeFunctionsSeeCurrentValuesByIndex) {
  ScriptEngine e;
  e.Attach(TestLibrary());
  e.SetGlobal("A", Value::Float(1));
  e.SetGlobal("B", Value::String("x"));
  // The native reads the current values, so A shows the script's 2 rather than the host's 1,
  // printed without decimals.
  const RunResult r = RunScript(e, "A := 2; SendLn(GlobalText(0)); SendLn(GlobalText(1));");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.output, "A=2\r\nB=x\r\n");
}

TEST(engine_HostGlobals, ArraysCanBeHandedIn) {
  ScriptEngine e;
  e.Attach(TestLibrary());
  // Elements keep their own kinds, and L[1] is the Float 2.5, so indexing starts at 0.
  e.SetGlobal("L", Value::Array({Value::Integer(1), Value::Float(2.5), Value::String("z")}));
  const RunResult r = RunScript(e, "SendLn(L[1]); SendLn(L[2]); SendLn(Length(L));");
  ASSERT_TRUE(r.ok) << r.messages[0];
  EXPECT_EQ(r.output, "2.5\r\nz\r\n3\r\n");
}

// ---- the template evaluator's usage ----------------------------------------------------

TEST(engine_TemplateUsage, NumericBlockLeavesAFloatInValor) {
  ScriptEngine e;
  e.Attach(StandardLibrary());
  // The program is set before the global exists and before compiling; SetBlocking and SetTimeout
  // also come in between, and compiling and running still work.
  e.SetProgram("Valor:= 1.0*(2+3);");
  // Valor starts as an Integer, but 1.0*(2+3) leaves the Float 5.
  e.SetGlobal("Valor", Value::Integer(0));
  e.SetBlocking(true);
  ASSERT_TRUE(e.Compile());
  e.SetTimeout(120);
  ASSERT_TRUE(e.Execute());
  EXPECT_TRUE(e.Messages().empty());
  EXPECT_EQ(e.FindGlobal("Valor")->kind, Kind::Float);
  EXPECT_DOUBLE_EQ(e.FindGlobal("Valor")->f, 5.0);
}

TEST(engine_TemplateUsage, TextBlockNeedsAnAssignmentToValor) {
  // The second program computes a value but assigns nothing, so Valor keeps its empty text and no
  // message appears.
  for (const auto& [program, expected] : std::vector<std::pair<std::string, std::string>>{
           {"Valor:= UpperCase('ab');", "AB"}, {"UpperCase('ab');", ""}}) {
    ScriptEngine e;
    e.Attach(StandardLibrary());
    e.SetGlobal("Valor", Value::String(""));
    const RunResult r = RunScript(e, program);
    EXPECT_TRUE(r.ok) << program;
    EXPECT_TRUE(r.messages.empty()) << program;
    EXPECT_EQ(e.FindGlobal("Valor")->s, expected) << program;
  }
}

TEST(engine_TemplateUsage, ABrokenBlockLeavesMessages) {
  ScriptEngine e;
  e.Attach(StandardLibrary());
  e.SetGlobal("Valor", Value::Float(0));
  const RunResult r = RunScript(e, "Valor:= 1.0*([A]+1);");
  EXPECT_FALSE(r.compiled);
  EXPECT_FALSE(e.Compiled());
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_NE(r.messages[0].find("[line: 1, column: "), std::string::npos);
}

// ---- libraries ------------------------------------------------------------------------

TEST(engine_Libraries, CallsAreCaseInsensitiveAndKeepKinds) {
  // Names match in any case; the last two calls cover optional arguments and an array literal
  // passed where "R" is expected.
  const RunResult r = RunWithLibraries(
      "SendLn(twice(21)); SendLn(TWICE(1.25)); SendLn(KindOf(1)); SendLn(KindOf(1.5));"
      "SendLn(KindOf('s')); SendLn(KindOf(True)); SendLn(Opt(1)); SendLn(Opt(1, 'a', False));"
      "SendLn(Sum([1, 2.5, 3]));");
  ASSERT_TRUE(r.ok) << r.messages[0];
  EXPECT_EQ(r.output, "42\r\n2.5\r\nInteger\r\nFloat\r\nString\r\nBoolean\r\n1\r\n3\r\n6.5\r\n");
}

TEST(engine_Libraries, VarParametersAreWrittenBack) {
  // Both a plain variable and an array element can be passed to a by-reference native.
  const RunResult r = RunWithLibraries("var i: Integer := 1; Bump(i); SendLn(i); var a: array of Integer := [5]; Bump(a[0]); SendLn(a[0]);");
  ASSERT_TRUE(r.ok) << r.messages[0];
  EXPECT_EQ(r.output, "101\r\n105\r\n");
}

TEST(engine_Libraries, TheFirstLibraryToDefineANameWins) {
  // Standard is attached first here, so its UpperCase gives "A"; below, attaching Test first makes
  // OtherUpper win.
  EXPECT_EQ(RunWithLibraries("SendLn(UpperCase('a'));").output, "A\r\n");
  ScriptEngine e;
  e.Attach(TestLibrary());
  e.Attach(StandardLibrary());
  EXPECT_EQ(RunScript(e, "SendLn(UpperCase('a'));").output, "shadowed\r\n");
}

TEST(engine_Libraries, KindErrorsAndFailuresEndTheRunWithPositions) {
  // Each program sends "1" before failing, to show earlier output survives. Columns point at the
  // failing expression: "var x: Integer := " is 18 characters, so WrongResult starts at column 19,
  // and the argument v of Twice sits at column 7.
  struct Case {
    const char* program;
    const char* message;
  } cases[] = {
      {"SendLn(1);\nvar x: Integer := WrongResult;",
       "Error de ejecuci\xf3n: la funci\xf3n \"WrongResult\" devolvi\xf3 un valor String y debe devolver Integer "
       "[line: 2, column: 19]"},
      {"SendLn(1);\n  Fails('x');", "Error de ejecuci\xf3n: falla: x [line: 2, column: 3]"},
      {"SendLn(1);\nvar v: Variant := True;\nTwice(v);",
       "Error de ejecuci\xf3n: argumento 1 de \"Twice\": se esperaba Integer o Float y se recibi\xf3 Boolean "
       "[line: 3, column: 7]"},
  };
  for (const Case& c : cases) {
    const RunResult r = RunWithLibraries(c.program);
    EXPECT_TRUE(r.compiled) << c.program;
    EXPECT_FALSE(r.ok) << c.program;
    EXPECT_EQ(r.output, "1\r\n") << c.program;  // what ran before stays
    ASSERT_EQ(r.messages.size(), 1u) << c.program;
    EXPECT_EQ(r.messages[0], c.message);
  }
}

TEST(engine_Libraries, StaticKindErrorsAreFoundWhenCompiling) {
  // The literal 'a' is known to be a String when compiling, so the call is refused before anything
  // runs and no output exists; a Variant holding a Boolean fails only at run time.
  const RunResult r = RunWithLibraries("SendLn(1);\nTwice('a');");
  EXPECT_FALSE(r.compiled);
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0], "Error de compilaci\xf3n: argumento 1 de \"Twice\": tipo String no admitido [line: 2, column: 7]");
  EXPECT_EQ(r.output, "");
}

TEST(engine_Libraries, BadSignaturesAreRefusedWhenTheTableIsBuilt) {
  // "Q" is not an accepted kind, a required argument after an optional one is refused, and names
  // that differ only in case count as duplicates; each throws std::invalid_argument from the
  // constructor.
  const FunctionReg badKind[] = {{"X", Twice, "Q", "I"}};
  const FunctionReg optionalFirst[] = {{"X", Twice, "?I,I", "I"}};
  const FunctionReg duplicate[] = {{"X", Twice, "I", "I"}, {"x", Twice, "I", "I"}};
  EXPECT_THROW(Library("bad", badKind), std::invalid_argument);
  EXPECT_THROW(Library("bad", optionalFirst), std::invalid_argument);
  EXPECT_THROW(Library("bad", duplicate), std::invalid_argument);
  // Find matches in any case; minArgs counts the required parameters, so "I,?S,?B" gives 1 of 3.
  const FunctionSpec* spec = TestLibrary().Find("opt");
  ASSERT_NE(spec, nullptr);
  EXPECT_EQ(spec->minArgs, 1);
  ASSERT_EQ(spec->params.size(), 3u);
  EXPECT_EQ(spec->params[1].kinds, kString);
  EXPECT_TRUE(TestLibrary().Find("BUMP")->params[0].byRef);
}

TEST(engine_Libraries, StateLivesAsLongAsTheEngine) {
  CounterState::destroyed = 0;
  {
    ScriptEngine e;
    e.Attach(TestLibrary());
    const RunResult r = RunScript(e, "Count; Count; SendLn(Count);");
    EXPECT_EQ(r.output, "3\r\n");
    // The state is still reachable after the run, so it outlasts Execute.
    EXPECT_EQ(e.State<CounterState>(&TestLibrary()).calls, 3);
    EXPECT_EQ(CounterState::destroyed, 0);
  }
  // Leaving the block destroys the engine and with it exactly one CounterState.
  EXPECT_EQ(CounterState::destroyed, 1);
}

// ---- run control ----------------------------------------------------------------------

TEST(engine_RunControl, AStopRequestedByAFunctionEndsTheRunAtTheNextCheck) {
  ScriptEngine e;
  e.Attach(TestLibrary());
  const RunResult r = RunScript(e, "var i: Integer;\nfor i := 1 to 10 do\nbegin\n  Send(i);\n  if i = 3 then Stop;\nend;");
  EXPECT_EQ(r.output, "123");
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0], "Error de ejecuci\xf3n: ejecuci\xf3n detenida a petici\xf3n del usuario [line: 2, column: 1]");
  // The request served its run: running again goes to the end.
  EXPECT_FALSE(e.StopRequested());
}

// A try statement catches a library function's failure, but neither a fatal failure nor a
// stop request: those end the run, and no handler or finally part runs.
TEST(engine_RunControl, ScriptsCatchLibraryFailuresButNotFatalOnesOrStops) {
  struct Case {
    const char* call;
    const char* output;
    const char* message;  // "" when the run ends normally
  };
  // In the stop case "    Stop; Count" puts Count at column 11, so the request is noticed at the
  // next call rather than at Stop itself.
  const Case cases[] = {
      {"Fails('x')", "caught falla: x|after", ""},
      {"FailsFatally", "", "Error de ejecuci\xf3n: sin recursos [line: 3, column: 5]"},
      {"Stop; Count", "",
       "Error de ejecuci\xf3n: ejecuci\xf3n detenida a petici\xf3n del usuario [line: 3, column: 11]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    ScriptEngine e;
    e.Attach(StandardLibrary());
    e.Attach(TestLibrary());
    const RunResult r = RunScript(e, std::string("try\n  try\n    ") + c.call +
                                         ";\n  finally\n    Send('');\n  end;\n"
                                         "except\n  on E: Exception do Send('caught ' + E.Message);\nend;\nSend('|after');");
    EXPECT_EQ(r.output, c.output);
    if (*c.message) {
      ASSERT_EQ(r.messages.size(), 1u);
      EXPECT_EQ(r.messages[0], c.message);
    } else {
      EXPECT_TRUE(r.messages.empty());
    }
  }
}

// The loop calls no function, so the stop has to be noticed by checks the engine makes while
// looping; the 50 ms sleep lets the run get under way first.
TEST(engine_RunControl, AnotherThreadCanStopALoopWithoutCalls) {
  ScriptEngine e;
  e.SetProgram("var i: Integer := 0;\nwhile True do i := i + 1;");
  ASSERT_TRUE(e.Compile());
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    e.RequestStop();
  });
  // Execute blocks this thread until the stop takes effect; joining afterwards keeps the lambda's
  // reference to e from outliving the engine.
  const bool ok = e.Execute();
  stopper.join();
  EXPECT_FALSE(ok);
  ASSERT_EQ(e.Messages().size(), 1u);
  EXPECT_NE(e.Messages()[0].text.find("detenida"), std::string::npos);
  EXPECT_EQ(e.Messages()[0].line, 2);
}

TEST(engine_RunControl, ARunReplacesTheMessagesOfTheRunBefore) {
  ScriptEngine e;
  e.SetGlobal("D", Value::Integer(0));
  e.SetProgram("SendLn(10 div D);");
  // Execute without Compile compiles on demand; 10 div 0 fails at run time.
  EXPECT_FALSE(e.Execute());
  EXPECT_EQ(e.Messages().size(), 1u);
  // Globals can change between runs without setting the program again; the next run computes 10
  // div 5.
  e.SetGlobal("D", Value::Integer(5));
  EXPECT_TRUE(e.Execute());
  EXPECT_TRUE(e.Messages().empty());
  EXPECT_EQ(e.Output(), "2\r\n");
}

TEST(engine_RunControl, ExecuteClearsTheOutputAndRunsAgain) {
  ScriptEngine e;
  e.SetGlobal("N", Value::Integer(0));
  e.SetProgram("N := N + 1; SendLn(N);");
  ASSERT_TRUE(e.Execute());  // compiles on demand
  ASSERT_TRUE(e.Execute());
  // N carried over, so the second run sends 2, and only that line remains because Execute clears
  // the previous output.
  EXPECT_EQ(e.Output(), "2\r\n");
}

TEST(engine_RunControl, IdleCallbackRunsOnlyWhenNotBlocking) {
  for (bool blocking : {false, true}) {
    ScriptEngine e;
    int idles = 0;
    // The callback captures idles by reference; the engine is destroyed before idles at the end of
    // each iteration.
    e.SetIdleCallback([&] { ++idles; });
    e.SetBlocking(blocking);
    e.SetProgram("var i, s: Integer; for i := 1 to 100000 do s := s + i;");
    ASSERT_TRUE(e.Execute());
    // 100000 iterations give the engine enough work to call back at least once when not blocking.
    if (blocking) EXPECT_EQ(idles, 0);
    else EXPECT_GT(idles, 0);
  }
}

TEST(engine_RunControl, MessagesTextPrecedesEveryMessageWithALineFeed) {
  ScriptEngine e;
  e.SetProgram("x;");
  EXPECT_FALSE(e.Compile());
  // One message yields one leading line feed before its text; Messages keeps the type and the
  // column apart from the text.
  EXPECT_EQ(e.MessagesText(), "\nError de compilaci\xf3n: identificador desconocido: \"x\" [line: 1, column: 1]");
  EXPECT_EQ(e.Messages()[0].type, Message::Type::Compile);
  EXPECT_EQ(e.Messages()[0].column, 1);
}

TEST(engine_RunControl, OutputIsBoundByTheMemoryLimit) {
  ScriptEngine e;
  // The endless loop is stopped by the limit, and the output it leaves stays within 1000 bytes.
  e.SetMemoryLimit(1000);
  const RunResult r = RunScript(e, "while True do Send('0123456789');");
  EXPECT_FALSE(r.ok);
  EXPECT_LE(r.output.size(), 1000u);
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_NE(r.messages[0].find("memoria agotada"), std::string::npos);
}

TEST(engine_RunControl, ArraysAreBoundByTheMemoryLimit) {
  ScriptEngine e;
  e.SetMemoryLimit(1 << 20);
  const RunResult r = RunScript(e, "var a: array of Integer;\nSetLength(a, 100000000);");
  EXPECT_FALSE(r.ok);
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_NE(r.messages[0].find("[line: 2, column: 1]"), std::string::npos);
}

}  // namespace
}  // namespace pel::script

namespace pel::script {
namespace {

// A host thread with a small stack still gets a message, not a crash, when a script
// recurses deeper than that stack allows under a generous recursion limit.
TEST(engine_RunControl, DeepRecursionOnASmallStackEndsWithAMessage) {
  // Job carries the message out of the thread, because the function given to pthread_create cannot
  // capture.
  struct Job {
    std::string message;
  } job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // A 1 MB stack with a recursion limit of 1000000 means the stack runs out before the recursion
  // limit is reached.
  pthread_attr_setstacksize(&attr, 1 << 20);
  pthread_t thread;
  // A lambda without captures converts to the plain function pointer pthread_create expects.
  auto body = [](void* p) -> void* {
    auto* j = static_cast<Job*>(p);
    ScriptEngine e;
    e.SetRecursionLimit(1000000);
    e.SetProgram("function Down(n: Integer): Integer;\nbegin\n  Result := 1 + Down(n + 1);\nend;\nDown(0);");
    e.Execute();
    if (!e.Messages().empty()) j->message = e.Messages()[0].text;
    return nullptr;
  };
  // The engine lives entirely on the new thread; the join makes job.message final before it is
  // read.
  ASSERT_EQ(pthread_create(&thread, &attr, body, &job), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_NE(job.message.find("la pila se agot"), std::string::npos) << job.message;
  EXPECT_NE(job.message.find("[line: 3, column: 17]"), std::string::npos) << job.message;
}

TEST(engine_Compiling, OverlongOperatorChainsAreRefused) {
  std::string program = "var x: Integer := 1;\nSendLn(x";
  // 5000 additions form one expression, which compiling refuses with a message.
  for (int k = 0; k < 5000; ++k) program += " + x";
  program += ");";
  ScriptEngine e;
  e.SetProgram(program);
  EXPECT_FALSE(e.Compile());
  ASSERT_EQ(e.Messages().size(), 1u);
  EXPECT_NE(e.Messages()[0].text.find("demasiado larga"), std::string::npos);
}

}  // namespace
}  // namespace pel::script
