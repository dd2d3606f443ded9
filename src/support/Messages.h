#pragma once
// Every message the system shows to a person goes through one service, so that the viewer
// shows Qt boxes, `vxg` writes to standard error and tests record the exact texts.
// All texts here are UTF-8 (convert document data with Cp1252ToUtf8 before inserting it).
#include <string>
#include <vector>

namespace pel {

enum class MessageKind { Information, Warning, YesNo, OkCancel };

class MessageService {
 public:
  virtual ~MessageService() = default;
  // A plain information box.
  virtual void Information(const std::string& text) = 0;
  // A warning box with a title and a beep.
  virtual void Warning(const std::string& title, const std::string& text) = 0;
  // Questions answer true for Yes / OK. Services without a person answer `defaultAnswer`.
  virtual bool AskYesNo(const std::string& text, bool defaultAnswer) = 0;
  virtual bool AskOkCancel(const std::string& title, const std::string& text, bool defaultAnswer) = 0;
  // A Yes/No question with a title of its own; services that show no titles ask it plainly.
  virtual bool AskTitledYesNo(const std::string& title, const std::string& text, bool defaultAnswer) {
    return AskYesNo(text, defaultAnswer);
  }
  virtual void Beep() {}
  // The hourglass cursor of a long operation, shown from BeginBusy to the matching EndBusy
  // (nested uses stack). Services without a screen show nothing.
  virtual void BeginBusy() {}
  virtual void EndBusy() {}
};

// The service in force; never null (standard error until someone installs another).
MessageService& Messages();
// Installs a service; the caller keeps ownership and must keep it alive while installed.
// Passing nullptr restores the standard-error service.
void SetMessageService(MessageService* service);

// Shorthands for the common shapes.
inline void ShowMessage(const std::string& text) { Messages().Information(text); }
inline void ShowWarning(const std::string& title, const std::string& text) { Messages().Warning(title, text); }

// Parts of a message that are data (file names, numbers, error texts) must never be
// translated. The translator is the identity today; the marker keeps the call sites honest.
inline const std::string& NoTr(const std::string& data) { return data; }

// Writes every message to standard error; questions take their default answer.
class StderrMessages final : public MessageService {
 public:
  void Information(const std::string& text) override;
  void Warning(const std::string& title, const std::string& text) override;
  bool AskYesNo(const std::string& text, bool defaultAnswer) override;
  bool AskOkCancel(const std::string& title, const std::string& text, bool defaultAnswer) override;
  bool AskTitledYesNo(const std::string& title, const std::string& text, bool defaultAnswer) override;
};

// Records messages for tests and for `vxg info`, answering questions from a queue.
class RecordingMessages final : public MessageService {
 public:
  struct Entry {
    MessageKind kind;
    std::string title;
    std::string text;
  };
  void Information(const std::string& text) override;
  void Warning(const std::string& title, const std::string& text) override;
  bool AskYesNo(const std::string& text, bool defaultAnswer) override;
  bool AskOkCancel(const std::string& title, const std::string& text, bool defaultAnswer) override;
  bool AskTitledYesNo(const std::string& title, const std::string& text, bool defaultAnswer) override;
  void Beep() override { ++beeps; }

  // Texts only, in order.
  std::vector<std::string> Texts() const;
  void Clear() { entries.clear(); beeps = 0; }

  std::vector<Entry> entries;
  std::vector<bool> answers;  // consumed from the front; empty means the default answer
  int beeps = 0;

 private:
  bool NextAnswer(bool defaultAnswer);
};

// Installs a service for the lifetime of the object and restores the previous one.
class ScopedMessageService {
 public:
  explicit ScopedMessageService(MessageService* service);
  ~ScopedMessageService();
  ScopedMessageService(const ScopedMessageService&) = delete;
  ScopedMessageService& operator=(const ScopedMessageService&) = delete;

 private:
  MessageService* previous_;
};

// The hourglass cursor for the lifetime of the object, through the message service in
// force when it was made (headless services show nothing).
class BusyCursor {
 public:
  BusyCursor();
  ~BusyCursor();
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  MessageService* service_;
};

}  // namespace pel
