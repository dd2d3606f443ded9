#pragma once
// Fills the core's user locale from the process locale (QLocale::system()). Called once at
// start-up by `pelmora` and `vxg`; tests set the locale themselves instead.
#include <QLocale>

namespace pel {

void LoadUserLocaleFromSystem();
// The same from an explicit locale (tests, and the system call above).
void LoadUserLocaleFrom(const QLocale& locale);

}  // namespace pel
