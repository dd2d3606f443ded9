#pragma once
// Message boxes and the hourglass cursor of the viewer, as Qt widgets. Installed by the
// entry point when someone is there to answer; without a display the standard-error
// service stands in so that a scripted `/p` run never waits for nobody.
#include <QString>

#include "support/Messages.h"

class QWidget;

namespace pel {

class QtMessageService final : public MessageService {
 public:
  // `parent` (may be null) owns the boxes on screen; it is a reference, not owned.
  explicit QtMessageService(QWidget* parent = nullptr) : parent_(parent) {}
  void SetParent(QWidget* parent) { parent_ = parent; }

  void Information(const std::string& text) override;
  void Warning(const std::string& title, const std::string& text) override;
  bool AskYesNo(const std::string& text, bool defaultAnswer) override;
  bool AskOkCancel(const std::string& title, const std::string& text, bool defaultAnswer) override;
  bool AskTitledYesNo(const std::string& title, const std::string& text, bool defaultAnswer) override;
  void Beep() override;
  void BeginBusy() override;
  void EndBusy() override;

 private:
  QWidget* parent_;
};

// True when a person can see windows: a display is named and Qt does not draw offscreen.
// Call after the application object exists.
bool HasInteractiveDisplay();

// The caption shown on boxes that carry no title of their own.
QString ApplicationTitle();

}  // namespace pel
