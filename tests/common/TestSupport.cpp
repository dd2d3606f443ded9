#include "common/TestSupport.h"

#include <fstream>
#include <sstream>

namespace pel::test {

RecordingMessages& Recorder() {
  static RecordingMessages recorder;
  return recorder;
}

void InstallTestEnvironment() {
  SetMessageService(&Recorder());
  SetCurrentLocale(UserLocale{});
}

ScopedDecimalSeparator::ScopedDecimalSeparator(char decimal) : saved_(CurrentLocale()) {
  UserLocale l = saved_;
  l.decimalSeparator = decimal;
  l.thousandSeparator = decimal == ',' ? '.' : ',';
  SetCurrentLocale(l);
}
ScopedDecimalSeparator::~ScopedDecimalSeparator() { SetCurrentLocale(saved_); }

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

#ifndef PELMORA_TEST_DATA
#define PELMORA_TEST_DATA "tests/data"
#endif
std::string DataPath(const std::string& name) { return std::string(PELMORA_TEST_DATA) + "/" + name; }

}  // namespace pel::test
