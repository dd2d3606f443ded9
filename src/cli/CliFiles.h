#pragma once
// The standard streams as files: "-" stands for the standard input where a command reads
// FILE and for the standard output where it writes OUT.
#include <QByteArray>
#include <QString>
#include <string>

namespace vxg {

bool IsStandardStream(const QString& arg);

// The path a document is read from (file-system encoding): the standard input's for "-".
std::string InputPath(const QString& file);

// Writes `bytes` to `out`: the standard output for "-"; a file otherwise, through a
// temporary file renamed at the end, so a failed write never replaces a good file with half
// of one. False with `error` set (a reason naming `out`) when the write fails.
bool WriteOutput(const QString& out, const QByteArray& bytes, QString& error);

}  // namespace vxg
