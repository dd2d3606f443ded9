#pragma once
// What every fuzz target shares: messages go nowhere (the readers report through them on
// every damaged input), Qt runs offscreen for the targets that draw, and a canvas that
// records nothing but still checks what it is handed.
#include <cstddef>
#include <cstdint>
#include <string>

namespace pel::fuzz {

// Silences the message service; with `gui` also starts an offscreen QGuiApplication.
// Safe to call on every input: only the first call does anything.
void Init(bool gui);

inline std::string Bytes(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace pel::fuzz
