#pragma once
// Shared test helpers: a recorder for messages and a pinned user locale.
#include <string>

#include "support/Messages.h"
#include "support/UserLocale.h"

namespace pel::test {

// Installs the recorder and the neutral locale ("." decimal, "," thousands), and points
// OpenSSL's default certificate store (SSL_CERT_FILE, SSL_CERT_DIR) at an empty private
// folder, for this process and the programs it starts, so that the machine's store never
// decides whether a signer is trusted.
void InstallTestEnvironment();
// The empty folder of the store above (it holds only an empty file, EmptyTrustStoreFile).
std::string EmptyTrustStoreFolder();
std::string EmptyTrustStoreFile();

// Sets an environment variable for the lifetime of the object; the old value (or its
// absence) comes back afterwards.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::string& value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string name_;
  std::string saved_;
  bool had_ = false;
};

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
