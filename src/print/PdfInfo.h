#pragma once
// The producer of a PDF file that Qt has written. Qt names itself as the producer of every
// PDF it writes and offers no way to change it, so the finished file gets an incremental
// update: a new document information dictionary and, when the file carries XMP metadata
// (PDF/A does), a new metadata stream, both with the producer replaced and everything
// else as Qt wrote it. Readers take the latest revision; the bytes before stay untouched.
#include <string>
#include <string_view>

namespace pel {

// The file's bytes with the update appended; empty when the file is not a PDF this can
// update (no cross-reference table, no information dictionary).
std::string WithPdfProducer(std::string_view pdf, std::string_view producer);

// Rewrites the file at `path` (UTF-8). False when it cannot be read, updated or written.
bool SetPdfProducer(const std::string& path, std::string_view producer);

}  // namespace pel
