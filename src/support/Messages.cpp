/*
 * Keeps the installed message service in a global pointer and falls back to a static stderr
 * service while that pointer is null. The stderr service prints every message and answers
 * questions with their default; the recording service stores each entry and answers from its
 * queue. ScopedMessageService and BusyCursor pair a setting with its undoing through construction
 * and destruction.
 */
#include "support/Messages.h"

#include <cstdio>

namespace pel {
namespace {
StderrMessages g_stderr;
MessageService* g_service = nullptr;
}  // namespace

MessageService& Messages() { return g_service ? *g_service : g_stderr; }
void SetMessageService(MessageService* service) { g_service = service; }

void StderrMessages::Information(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
}
void StderrMessages::Warning(const std::string& title, const std::string& text) {
  if (title.empty()) std::fprintf(stderr, "%s\n", text.c_str());
  else std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
}
bool StderrMessages::AskYesNo(const std::string& text, bool defaultAnswer) {
  std::fprintf(stderr, "%s [%s]\n", text.c_str(), defaultAnswer ? "Si" : "No");
  return defaultAnswer;
}
bool StderrMessages::AskTitledYesNo(const std::string& title, const std::string& text, bool defaultAnswer) {
  std::fprintf(stderr, "%s: %s [%s]\n", title.c_str(), text.c_str(), defaultAnswer ? "Si" : "No");
  return defaultAnswer;
}
// With no person to answer, OK/Cancel is printed like a warning and the default is returned.
bool StderrMessages::AskOkCancel(const std::string& title, const std::string& text, bool defaultAnswer) {
  Warning(title, text);
  return defaultAnswer;
}

void RecordingMessages::Information(const std::string& text) {
  entries.push_back({MessageKind::Information, {}, text});
}
void RecordingMessages::Warning(const std::string& title, const std::string& text) {
  entries.push_back({MessageKind::Warning, title, text});
  // Warnings count toward beeps just as explicit Beep calls do.
  ++beeps;
}
bool RecordingMessages::AskYesNo(const std::string& text, bool defaultAnswer) {
  entries.push_back({MessageKind::YesNo, {}, text});
  return NextAnswer(defaultAnswer);
}
bool RecordingMessages::AskTitledYesNo(const std::string& title, const std::string& text, bool defaultAnswer) {
  entries.push_back({MessageKind::YesNo, title, text});
  return NextAnswer(defaultAnswer);
}
bool RecordingMessages::AskOkCancel(const std::string& title, const std::string& text, bool defaultAnswer) {
  entries.push_back({MessageKind::OkCancel, title, text});
  return NextAnswer(defaultAnswer);
}
bool RecordingMessages::NextAnswer(bool defaultAnswer) {
  if (answers.empty()) return defaultAnswer;
  const bool a = answers.front();
  answers.erase(answers.begin());
  return a;
}
std::vector<std::string> RecordingMessages::Texts() const {
  std::vector<std::string> out;
  out.reserve(entries.size());
  for (const auto& e : entries) out.push_back(e.text);
  return out;
}

// The raw pointer is saved rather than Messages(), so a scope opened over the stderr fallback
// restores null. Nested scopes must end in reverse order.
ScopedMessageService::ScopedMessageService(MessageService* service) : previous_(g_service) {
  g_service = service;
}
ScopedMessageService::~ScopedMessageService() { g_service = previous_; }

// The service is captured here, so EndBusy reaches the same service even if another is installed
// before destruction.
BusyCursor::BusyCursor() : service_(&Messages()) { service_->BeginBusy(); }
BusyCursor::~BusyCursor() { service_->EndBusy(); }

}  // namespace pel
