// The ceiling on what one run holds at once: strings and arrays wherever they live (globals,
// frames, array elements, temporaries of unfinished statements), the output text and what
// hosts charge. The cases run under a 64 MB ceiling with texts of 8 MB (4 MB where a case
// needs more of them), so each stays light.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scripting/engine/ScriptEngine.h"
#include "support/Encoding.h"

namespace pel::script {
namespace {

constexpr size_t kCeiling = size_t{64} << 20;

void Charge(ScriptEngine& e, std::span<Value> a, Value&) { e.ChargeHostMemory(static_cast<size_t>(a[0].i) << 20); }

const FunctionReg kHostFunctions[] = {
    {"ChargeMB", Charge, "I", "V"},
};

const Library& HostLibrary() {
  static const Library lib("Host", kHostFunctions);
  return lib;
}

struct Outcome {
  bool ok = false;
  std::string output;
  std::vector<std::string> messages;
};

Outcome Execute(ScriptEngine& e, const std::string& program) {
  e.SetProgram(program);
  Outcome r;
  r.ok = e.Execute();
  r.output = e.Output();
  for (const Message& m : e.Messages()) r.messages.push_back(m.text);
  return r;
}

ScriptEngine& Prepared(ScriptEngine& e) {
  e.Attach(StandardLibrary());
  e.Attach(HostLibrary());
  e.SetHeldMemoryLimit(kCeiling);
  return e;
}

std::string Exhausted(int line, int column) {
  return Doc("Error de ejecución: memoria agotada: el cálculo supera el límite de 64 MB [line: ") +
         std::to_string(line) + ", column: " + std::to_string(column) + "]";
}

// Runs that make far more than the ceiling in all but hold little of it at any time.
TEST(engine_HeldMemory, RunsThatChurnOrBuildOnceFinish) {
  struct Case {
    const char* name;
    const char* program;
    const char* output;
  };
  const Case cases[] = {
      {"a hundred texts of 8 MB made and dropped",
       "var s: String; var i, n: Integer;\n"
       "for i := 1 to 100 do begin s := StringOfChar('x', 8000000); n := n + Length(s); end;\n"
       "Send(n);",
       "800000000"},
      {"temporaries of one statement, through a function, concatenation and natives",
       "function Make(k: Integer): String; begin Result := StringOfChar('m', k); end;\n"
       "var i, n: Integer;\n"
       "for i := 1 to 100 do n := n + Length(UpperCase(Make(8000000) + 'x'));\n"
       "Send(n);",
       "800000100"},
      {"24 MB kept while temporaries pass",
       "var keep: array of String; var t: String; var i, n: Integer;\n"
       "SetLength(keep, 3);\n"
       "for i := 0 to 2 do keep[i] := StringOfChar('k', 8000000);\n"
       "for i := 1 to 50 do begin t := Copy(keep[i mod 3], 1, 4000000); t := t + t; n := n + Length(t); end;\n"
       "Send(n);",
       "400000000"},
      {"one text of 20 MB built by appending and one of 16 MB by doubling",
       "var s, chunk: String; var i: Integer;\n"
       "chunk := StringOfChar('c', 1000000);\n"
       "for i := 1 to 20 do s := s + chunk;\n"
       "Send(Length(s)); Send(' ');\n"
       "s := 'x';\n"
       "while Length(s) < 16000000 do s := s + s;\n"
       "Send(Length(s));",
       "20000000 16777216"},
      // Each call leaves its local behind in a slot of the value stack unless returning
      // frees it; at a new depth every time, those would add up to 400 MB.
      {"locals of calls that returned",
       "var big: String; var d: Integer;\n"
       "procedure Down(n: Integer); var t: String; begin if n = 0 then t := big + '' else Down(n - 1); end;\n"
       "big := StringOfChar('e', 4000000);\n"
       "for d := 1 to 100 do Down(d);\n"
       "Send('done');",
       "done"},
      {"texts passed to a library function",
       "var big: String; var d, n: Integer;\n"
       "function Down(k: Integer): Integer; begin if k = 0 then Result := Length(Copy(big, 1, 4000000)) else Result := Down(k - 1); end;\n"
       "big := StringOfChar('p', 4000000);\n"
       "for d := 1 to 100 do n := n + Down(d);\n"
       "Send(n);",
       "400000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptEngine e;
    const Outcome r = Execute(Prepared(e), c.program);
    EXPECT_TRUE(r.messages.empty()) << (r.messages.empty() ? "" : r.messages[0]);
    EXPECT_EQ(r.output, c.output);
  }
}

// Every road by which a run can come to hold more than the ceiling ends it, at the
// statement that crossed, whether or not each text stays under the limit for one text.
TEST(engine_HeldMemory, HoldingMoreThanTheCeilingEndsTheRun) {
  struct Case {
    const char* name;
    const char* program;
    int line, column;
  };
  const Case cases[] = {
      {"texts kept in an array",
       "var a: array of String; var i: Integer;\n"
       "SetLength(a, 20);\n"
       "for i := 0 to 19 do a[i] := StringOfChar('x', 8000000);",
       3, 29},
      {"copies of one text",
       "var a: array of String; var s: String; var i: Integer;\n"
       "s := StringOfChar('y', 8000000);\n"
       "SetLength(a, 20);\n"
       "for i := 0 to 19 do a[i] := s;",
       4, 29},
      {"copies in an array literal",
       "var s: String; var a: array of Variant;\n"
       "s := StringOfChar('y', 8000000);\n"
       "a := [s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s];",
       3, 28},
      {"records copied with their texts",
       "type TR = record a, b: String; end;\n"
       "var x: TR; var all: array of TR; var i: Integer;\n"
       "x.a := StringOfChar('r', 4000000); x.b := x.a;\n"
       "SetLength(all, 20);\n"
       "for i := 0 to 19 do all[i] := x;",
       5, 28},
      {"a static array larger than the ceiling, before it is made",
       "var a: array[0..10000000, 0..1000] of Integer;\nSend('never');",
       1, 1},
      {"static arrays in the frames of a recursion",
       "procedure P(n: Integer); var a: array[0..200000] of Integer; begin if n > 0 then P(n - 1); end;\nP(100);",
       1, 82},
      {"temporaries waiting in every level of a recursion",
       "var big: String;\n"
       "function F(n: Integer): String; begin if n = 0 then Result := '' else Result := Copy(big + F(n - 1), 1, 1); end;\n"
       "big := StringOfChar('z', 8000000);\n"
       "Send(F(20));",
       2, 86},
      {"error texts kept by the handlers of a recursion",
       "var big: String;\n"
       "procedure P(n: Integer); begin try raise Exception.Create(big); except if n > 0 then P(n - 1); end; end;\n"
       "big := StringOfChar('q', 4000000);\n"
       "P(40);",
       2, 59},
      {"texts grown through var parameters",
       "var a: array of String; var i: Integer;\n"
       "SetLength(a, 20);\n"
       "for i := 0 to 19 do Insert(StringOfChar('i', 4000000), a[i], 1);",
       3, 57},
      {"the output text",
       "var s: String; var i: Integer;\n"
       "s := StringOfChar('o', 4000000);\n"
       "for i := 1 to 30 do Send(s);",
       3, 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptEngine e;
    const Outcome r = Execute(Prepared(e), c.program);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.messages, std::vector<std::string>{Exhausted(c.line, c.column)});
  }
}

// The end passes every try statement: no handler and no finally part runs.
TEST(engine_HeldMemory, TheEndCannotBeCaught) {
  ScriptEngine e;
  const Outcome r = Execute(Prepared(e),
                        "var a: array of String; var i: Integer;\n"
                        "SetLength(a, 20);\n"
                        "try\n"
                        "  try\n"
                        "    for i := 0 to 19 do a[i] := StringOfChar('x', 8000000);\n"
                        "  finally\n"
                        "    Send('finally');\n"
                        "  end;\n"
                        "except\n"
                        "  Send('caught');\n"
                        "end;\n"
                        "Send('after');");
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(r.messages, std::vector<std::string>{Exhausted(5, 33)});
}

// What the host handed in counts with what the script makes; a dynamic array shared between
// host and script counts once.
TEST(engine_HeldMemory, HostGlobalsCountWithTheScripts) {
  const std::string program =
      "var a: array of String; var i: Integer;\n"
      "Shared := Data;\n"
      "SetLength(a, 4);\n"
      "for i := 0 to 3 do a[i] := StringOfChar('s', 8000000);\n"
      "Send('made');";
  for (size_t hostMB : {8, 40}) {
    SCOPED_TRACE(hostMB);
    ScriptEngine e;
    std::vector<Value> texts;
    for (size_t k = 0; k < hostMB / 8; ++k) texts.push_back(Value::String(std::string(8000000, 'h')));
    e.SetGlobal("Data", Value::Array(std::move(texts)));
    e.SetGlobal("Shared", Value());
    const Outcome r = Execute(Prepared(e), program);
    if (hostMB == 8) {
      EXPECT_EQ(r.output, "made");
      EXPECT_TRUE(r.messages.empty());
    } else {
      EXPECT_EQ(r.messages, std::vector<std::string>{Exhausted(4, 28)});
    }
  }
}

// Host libraries charge for what a script made outside the engine; the charges last for the
// run, end it past the ceiling like anything else, and start afresh with the next run.
TEST(engine_HeldMemory, HostChargesCountForTheRun) {
  ScriptEngine e;
  EXPECT_EQ(e.HeldMemoryLimit(), size_t{1} << 30);
  Prepared(e);
  // 40 MB held by the host: the run finishes, and so does the next one with the same charge.
  for (int run = 0; run < 2; ++run) {
    const Outcome r = Execute(e, "var i: Integer; for i := 1 to 4 do ChargeMB(10); Send('drawn');");
    EXPECT_EQ(r.output, "drawn");
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(e.HostCharged(), size_t{40} << 20);
  }
  // Charges add up with the script's own strings, and a try cannot keep the run going.
  Outcome r = Execute(e,
                  "var s: String; var i: Integer;\n"
                  "s := StringOfChar('x', 30000000);\n"
                  "try\n"
                  "  for i := 1 to 10 do ChargeMB(10);\n"
                  "except\n"
                  "  Send('caught');\n"
                  "end;");
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(r.messages, std::vector<std::string>{Exhausted(4, 23)});
  // One charge past the ceiling is refused at once.
  r = Execute(e, "ChargeMB(100); Send('never');");
  EXPECT_EQ(r.messages, std::vector<std::string>{Exhausted(1, 1)});
}

}  // namespace
}  // namespace pel::script
