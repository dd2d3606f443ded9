#pragma once
#include <stdexcept>
#include <string>

namespace pel {

// Errors of the document layer. The text is the Spanish message for the user, UTF-8.
class EVXException : public std::runtime_error {
 public:
  explicit EVXException(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace pel
