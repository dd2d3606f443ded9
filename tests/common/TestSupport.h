#pragma once
// Shared test helpers: a recorder for messages and a pinned user locale.
#include <string>

#include "support/Messages.h"
#include "support/UserLocale.h"

namespace pel::test {

// Installs the recorder and the neutral locale ("." decimal, "," thousands).
void InstallTestEnvironment();

// The recorder every test sees; tests Clear() it when they start checking.
RecordingMessages& Recorder();

// Sets the decimal (and thousands) separator for the lifetime of the object.
class ScopedDecimalSeparator {
 public:
  explicit ScopedDecimalSeparator(char decimal);
  ~ScopedDecimalSeparator();

 private:
  UserLocale saved_;
};

// Reads a whole file as bytes (empty when it cannot be read).
std::string ReadFileBytes(const std::string& path);
// Test fixture path under tests/data.
std::string DataPath(const std::string& name);

}  // namespace pel::test
