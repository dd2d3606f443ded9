#pragma once
// A streaming JSON writer: values go straight into a buffer that is written to a stdio
// stream as it fills, so that a summary of any size costs a few kilobytes of memory.
// Objects keep the order their keys are written in. Layout: two spaces per level, one
// value per line, except in arrays opened on one line (point lists), which stay on the line
// of their key together with everything nested in them.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace pel {

class JsonWriter {
 public:
  // `out` is not owned and must outlive the writer; nothing is closed.
  explicit JsonWriter(std::FILE* out);
  // Flushes what is still buffered (a failure then is only seen through Flush()).
  ~JsonWriter();
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

  // Containers must be closed in the order they were opened; inside an object every value
  // follows a Key.
  void BeginObject();
  void EndObject();
  void BeginArray(bool oneLine = false);
  void EndArray();
  // Texts are UTF-8; quotes, backslashes and control characters are escaped.
  void Key(std::string_view utf8);
  void String(std::string_view utf8);
  // Numbers as a JSON reader expects them back: whole values (within +-2^53) as integers,
  // others in their shortest round-trip form, NaN and infinities as null.
  void Number(double value);
  void Integer(long long value);
  void Bool(bool value);
  void Null();

  // Writes the buffer out; false when the stream reported an error, now or earlier.
  bool Flush();

  // The text Number writes for `value` (for callers and tests that need it alone).
  static std::string NumberText(double value);

 private:
  struct Level {
    bool object;
    bool oneLine;
    int count;
  };
  void beforeValue();
  void newline(size_t depth);
  void put(std::string_view text);
  void put(char c);
  void escaped(std::string_view utf8);
  void reserve(size_t n);

  std::FILE* out_;
  std::vector<char> buffer_;
  size_t used_ = 0;
  std::vector<Level> levels_;
  bool afterKey_ = false;
  bool failed_ = false;
};

}  // namespace pel
