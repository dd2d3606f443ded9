/*
 * Implements the shared test helpers: a process-wide message recorder, a private empty certificate
 * store, scoped setters that undo their change in the destructor, and file and data-path helpers.
 * The recorder and the store are function-local statics, so each is built on first use and lives
 * until the program ends, when the store's folder is removed. InstallTestEnvironment must run
 * before the tests, since it installs the recorder and locale and points OpenSSL's default store
 * variables at the empty folder and file.
 */
#include "common/TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace pel::test {

RecordingMessages& Recorder() {
  static RecordingMessages recorder;
  return recorder;
}

namespace {

// A folder of the run holding one empty file, removed when the test program ends.
struct EmptyStore {
  EmptyStore() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pelmora-almacen-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the pattern in place and returns null on failure, leaving
    // folder empty.
    if (mkdtemp(pattern.data())) folder = pattern;
    file = folder + "/vacio.pem";
    // Opening the stream for writing creates the empty file, which is closed when the stream
    // leaves scope.
    std::ofstream create(file, std::ios::binary);
  }
  ~EmptyStore() {
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
  }
  std::string folder;
  std::string file;
};

EmptyStore& TheEmptyStore() {
  static EmptyStore store;
  return store;
}

}  // namespace

std::string EmptyTrustStoreFolder() { return TheEmptyStore().folder; }
std::string EmptyTrustStoreFile() { return TheEmptyStore().file; }

void InstallTestEnvironment() {
  SetMessageService(&Recorder());
  SetCurrentLocale(UserLocale{});
  // The trailing 1 overwrites any value inherited from the caller's environment.
  setenv("SSL_CERT_FILE", EmptyTrustStoreFile().c_str(), 1);
  setenv("SSL_CERT_DIR", EmptyTrustStoreFolder().c_str(), 1);
}

ScopedEnvironment::ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
  if (const char* old = std::getenv(name)) {
    had_ = true;
    saved_ = old;
  }
  setenv(name, value.c_str(), 1);
}

ScopedEnvironment::~ScopedEnvironment() {
  // Puts back the exact old value, or removes the variable if it was absent at construction.
  if (had_) setenv(name_.c_str(), saved_.c_str(), 1);
  else unsetenv(name_.c_str());
}

ScopedDecimalSeparator::ScopedDecimalSeparator(char decimal) : saved_(CurrentLocale()) {
  UserLocale l = saved_;
  l.decimalSeparator = decimal;
  // The thousands separator always differs from the decimal: ',' gives '.', any other character
  // gives ','.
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
