// Runs every script under tests/engine/scripts, and the scripts among the inputs that once
// crashed or hung something (tests/regressions/script_*.pas), and compares what each sends
// and the messages it gets with the comments in the script itself:
//   // expect: TEXT        one line of output (Send/SendLn text, lines split at CR LF)
//   // error: TEXT         one message, complete with its position
//   // global: NAME=VALUE  a host global (number, True/False, else text) set before compiling
//   // timeout: SECONDS    the run's time limit
//   // recursion: DEPTH    the run's recursion limit
//   // memory: BYTES       the run's ceiling for one string or array
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "scripting/engine/ScriptEngine.h"
#include "support/Encoding.h"
#include "support/Numbers.h"

namespace pel::script {
namespace {

std::string ScriptsDir() { return std::string(PELMORA_TEST_DATA) + "/../engine/scripts"; }

// Paths; the test names come from the file names, which differ between the two folders.
std::vector<std::string> ScriptFiles() {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(ScriptsDir()))
    if (entry.path().extension() == ".pas") files.push_back(entry.path().string());
  for (const auto& entry : std::filesystem::directory_iterator(PELMORA_REGRESSIONS))
    if (entry.path().extension() == ".pas" && entry.path().filename().string().starts_with("script_"))
      files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::string Directive(const std::string& line, const std::string& name) {
  const std::string tag = "// " + name + ":";
  const size_t p = line.find(tag);
  if (p == std::string::npos) return "\x01";
  std::string rest = line.substr(p + tag.size());
  if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
  while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n')) rest.pop_back();
  return rest;
}

class ScriptFile : public ::testing::TestWithParam<std::string> {};

TEST_P(ScriptFile, OutputAndMessagesMatchTheExpectations) {
  const std::string utf8 = test::ReadFileBytes(GetParam());
  ASSERT_FALSE(utf8.empty());
  std::vector<std::string> expectOut, expectErr;
  ScriptEngine engine;
  engine.Attach(StandardLibrary());
  size_t start = 0;
  while (start < utf8.size()) {
    size_t end = utf8.find('\n', start);
    if (end == std::string::npos) end = utf8.size();
    const std::string line = utf8.substr(start, end - start);
    start = end + 1;
    std::string d;
    if ((d = Directive(line, "expect")) != "\x01") expectOut.push_back(d);
    else if ((d = Directive(line, "error")) != "\x01") expectErr.push_back(d);
    else if ((d = Directive(line, "timeout")) != "\x01") engine.SetTimeout(std::stod(d));
    else if ((d = Directive(line, "recursion")) != "\x01") engine.SetRecursionLimit(std::stoi(d));
    else if ((d = Directive(line, "memory")) != "\x01") engine.SetMemoryLimit(std::stoul(d));
    else if ((d = Directive(line, "global")) != "\x01") {
      const size_t eq = d.find('=');
      const std::string name = d.substr(0, eq), text = d.substr(eq + 1);
      double v;
      if (ParseDecimal(text, '.', v)) engine.SetGlobal(name, Value::Float(v));
      else if (text == "True" || text == "False") engine.SetGlobal(name, Value::Boolean(text == "True"));
      else engine.SetGlobal(name, Value::String(Utf8ToCp1252(text)));
    }
  }
  engine.SetProgram(Utf8ToCp1252(utf8));
  if (engine.Compile()) engine.Execute();
  std::vector<std::string> messages;
  for (const Message& m : engine.Messages()) messages.push_back(Cp1252ToUtf8(m.text));
  EXPECT_EQ(SplitLines(Cp1252ToUtf8(engine.Output())), expectOut);
  EXPECT_EQ(messages, expectErr);
}

std::string TestName(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = std::filesystem::path(info.param).stem().string();
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(engine, ScriptFile, ::testing::ValuesIn(ScriptFiles()), TestName);

}  // namespace
}  // namespace pel::script
