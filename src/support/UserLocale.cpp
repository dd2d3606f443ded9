/*
 * Holds one process-wide UserLocale, built with its defaults on first use; the setter replaces it
 * whole.
 */
#include "support/UserLocale.h"

namespace pel {
namespace {
UserLocale& Storage() {
  static UserLocale locale;
  return locale;
}
}  // namespace

const UserLocale& CurrentLocale() { return Storage(); }
void SetCurrentLocale(const UserLocale& locale) { Storage() = locale; }

}  // namespace pel
