// `vxg template` run as a process.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <string>

namespace pel {
namespace {

// Outcome of one vxg run: its exit code and both output streams as byte strings.
struct VxgRun {
  // Stays -1 when the process does not finish within the 60-second wait or never starts. Set to -2
  // when it ends abnormally, otherwise it holds the process's own exit code.
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs vxg with the numeric locale of `lang` ("C" gives ".", "es_ES.UTF-8" gives ",").
VxgRun Vxg(const QStringList& args, const char* lang = "C.UTF-8") {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // LC_ALL overrides every other locale category, so the chosen locale applies whatever the
  // caller's environment holds.
  env.insert("LC_ALL", lang);
  env.insert("LANG", lang);
  // The offscreen platform lets the Qt program run without a display.
  env.insert("QT_QPA_PLATFORM", "offscreen");
  p.setProcessEnvironment(env);
  // The "template" subcommand is always prepended, so callers pass only its own arguments.
  p.start(QString(PELMORA_BIN_DIR) + "/vxg", QStringList{"template"} + args);
  VxgRun r;
  if (!p.waitForFinished(60000)) return r;
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
  r.out = p.readAllStandardOutput().toStdString();
  r.err = p.readAllStandardError().toStdString();
  return r;
}

// Each case gives the arguments and the exact standard output expected; every run must also exit
// with 0.
TEST(VxgTemplate, PrintsTheEvaluatedText) {
  const struct {
    QStringList args;
    const char* out;
  } cases[] = {
      {{"{2+3}", "[X]=0"}, "5.00\n"},
      {{"{2+3|0}", "[X]=0"}, "5\n"},
      {{"{[A]*2|1} kg", "[A]=1.5"}, "3.0 kg\n"},
      {{"{[A]+1}", "[B]=1"}, "{[A]+1|2}\n"},
      {{"{Valor:= UpperCase('ab')|T}", "[X]=0"}, "AB\n"},
      {{"abab", "ab=x"}, "xx\n"},
      {{"ABab", "ab=x"}, "ABx\n"},
      {{"ABab", "ab=x", "--ignore-case"}, "xx\n"},
      {{"[@N] | [#N]", "[N]=x<INTRO>y"}, "x; y | x<INTRO>y\n"},
      {{"[A=B]", "[A=B]=1"}, "1\n"},
      {{"a=b", "a=b=c"}, "b=c=b\n"},
      {{"{2+3}"}, "{2+3}\n"},  // nothing to evaluate against
      {{"año [A]", "[A]=ñu"}, "año ñu\n"},
  };
  for (const auto& c : cases) {
    const VxgRun r = Vxg(c.args);
    EXPECT_EQ(r.exitCode, 0) << c.args.join(' ').toStdString() << r.err;
    EXPECT_EQ(r.out, c.out) << c.args.join(' ').toStdString();
  }
}

// Under es_ES, "1,5" reads as 1.5 and the result uses a comma: 1.5 * 2 = 3 with one decimal gives
// "3,0".
TEST(VxgTemplate, NumbersFollowTheUserLocale) {
  const VxgRun r = Vxg({"{[A]*2|1}", "[A]=1,5"}, "es_ES.UTF-8");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "3,0\n");
}

// A variable that contains itself exits with 1, names the circular reference on stderr and prints
// nothing.
TEST(VxgTemplate, ErrorsAreReported) {
  const VxgRun circular = Vxg({"[A]", "[A]=x[A]"});
  EXPECT_EQ(circular.exitCode, 1);
  EXPECT_NE(circular.err.find("referencia circular"), std::string::npos) << circular.err;
  EXPECT_TRUE(circular.out.empty());

  // No arguments, a binding without "=", or one with an empty name before "=" are usage errors
  // with exit code 64.
  for (const QStringList& args : {QStringList{}, QStringList{"[A]", "sinigual"}, QStringList{"x", "=1"}}) {
    const VxgRun r = Vxg(args);
    EXPECT_EQ(r.exitCode, 64) << args.join(' ').toStdString();
    EXPECT_NE(r.err.find("usage: vxg template"), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace pel
