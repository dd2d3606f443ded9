/*
 * Installs a message service that drops every notice and answers every question with its default,
 * and can start one offscreen Qt GUI application that lives until the process ends.
 */
#include "FuzzSupport.h"

#include <QGuiApplication>
#include <cstdlib>
#include <memory>

#include "support/Messages.h"

namespace pel::fuzz {
namespace {

class NoMessages final : public MessageService {
 public:
  void Information(const std::string&) override {}
  void Warning(const std::string&, const std::string&) override {}
  // Returning the default answer means no prompt ever waits for a user.
  bool AskYesNo(const std::string&, bool defaultAnswer) override { return defaultAnswer; }
  bool AskOkCancel(const std::string&, const std::string&, bool defaultAnswer) override { return defaultAnswer; }
};

}  // namespace

void Init(bool gui) {
  static NoMessages silent;
  // The service is installed only once, however often Init runs.
  static bool done = false;
  if (!done) {
    SetMessageService(&silent);
    done = true;
  }
  // Checked apart from `done`, so a later call with `gui` set still creates the application.
  if (gui && !QGuiApplication::instance()) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Static, because Qt requires argc and argv to stay valid as long as the application exists.
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);  // lives for the whole run
  }
}

}  // namespace pel::fuzz
