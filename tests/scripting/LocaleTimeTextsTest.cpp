// Times of day written in the user's locale, as Qt 6 describes the locale: the script
// library's texts, a calculator's date values and the certificates' validity bounds. Each
// case pins its locale and time zone.
#include <gtest/gtest.h>

#include <QLocale>
#include <memory>
#include <ostream>
#include <string>

#include "common/SigningFixtures.h"
#include "common/TestSupport.h"
#include "document/GPagina.h"
#include "document/ProgramContexts.h"
#include "drawing/QtLocale.h"
#include "format/VXStreams.h"
#include "objects/ObjectFactory.h"
#include "scripting/Calculator.h"
#include "scripting/ScriptRunner.h"
#include "signing/VXFirmas.h"
#include "support/Encoding.h"
#include "support/UserLocale.h"

namespace pel {
namespace {

// The locale of the process while the object lives, taken from Qt's data for `name`.
class ScopedQtLocale {
 public:
  explicit ScopedQtLocale(const char* name) : saved_(CurrentLocale()) {
    LoadUserLocaleFrom(QLocale(QString::fromLatin1(name)));
  }
  ~ScopedQtLocale() { SetCurrentLocale(saved_); }

 private:
  UserLocale saved_;
};

struct LocaleTimes {
  const char* locale;
  const char* time;             // the locale's long time format, as Delphi-style pattern
  const char* morning;          // TimeToStr(0.25)
  const char* evening;          // TimeToStr(0.75)
  const char* noon;             // TimeToStr(0.5)
  const char* leapEvening;      // 2024-02-29 18:05:09
  const char* leapAfterMidnight;  // 2024-02-29 00:30:00
  const char* validFrom;        // 2020-01-02 03:04:05 UTC
  const char* validTo;          // 2030-01-01 18:30:00 UTC
};

// What Qt 6.4's locale data asks for: es_ES and ca_ES write "H:mm:ss (t)", en_US
// "h:mm:ss AP t", de_DE and fr_FR "HH:mm:ss t"; the time zone has no place in these texts.
const LocaleTimes kLocales[] = {
    {"es_ES", "h:nn:ss", "6:00:00", "18:00:00", "12:00:00", "29/2/24 18:05:09", "29/2/24 0:30:00",
     "2/1/20 3:04:05", "1/1/30 18:30:00"},
    {"ca_ES", "h:nn:ss", "6:00:00", "18:00:00", "12:00:00", "29/2/24 18:05:09", "29/2/24 0:30:00",
     "2/1/20 3:04:05", "1/1/30 18:30:00"},
    {"en_US", "h:nn:ss ampm", "6:00:00 AM", "6:00:00 PM", "12:00:00 PM", "2/29/24 6:05:09 PM",
     "2/29/24 12:30:00 AM", "1/2/20 3:04:05 AM", "1/1/30 6:30:00 PM"},
    {"de_DE", "hh:nn:ss", "06:00:00", "18:00:00", "12:00:00", "29.02.24 18:05:09", "29.02.24 00:30:00",
     "02.01.20 03:04:05", "01.01.30 18:30:00"},
    {"fr_FR", "hh:nn:ss", "06:00:00", "18:00:00", "12:00:00", "29/02/2024 18:05:09", "29/02/2024 00:30:00",
     "02/01/2020 03:04:05", "01/01/2030 18:30:00"},
};

void PrintTo(const LocaleTimes& c, std::ostream* os) { *os << c.locale; }

class LocaleTimeTextsTest : public ::testing::TestWithParam<LocaleTimes> {};

TEST_P(LocaleTimeTextsTest, ScriptTimeTextsFollowTheLocaleClock) {
  const LocaleTimes& c = GetParam();
  ScopedQtLocale locale(c.locale);
  EXPECT_EQ(CurrentLocale().timeFormat, c.time);
  EXPECT_EQ(test::Eval("TimeToStr(0.25)"), c.morning);
  EXPECT_EQ(test::Eval("TimeToStr(0.75)"), c.evening);
  EXPECT_EQ(test::Eval("TimeToStr(0.5)"), c.noon);
  EXPECT_EQ(test::Eval("DateTimeToStr(EncodeDate(2024, 2, 29) + EncodeTime(18, 5, 9, 0))"), c.leapEvening);
  EXPECT_EQ(test::Eval("DateTimeToStr(EncodeDate(2024, 2, 29) + EncodeTime(0, 30, 0, 0))"), c.leapAfterMidnight);
}

TEST_P(LocaleTimeTextsTest, CalculatorDateWithTimeOfDayIsShownAndReadBack) {
  const LocaleTimes& c = GetParam();
  ScopedQtLocale locale(c.locale);
  ProgramContext context = CoreContext();
  TGPagina doc(context);
  TGCalc calc("FECHAS");
  calc.NeedsRun = false;
  const double leap = 45351;  // 2024-02-29
  const double evening = leap + (18 * 3600 + 5 * 60 + 9) / 86400.0, early = leap + 30 * 60 / 86400.0;
  for (const double value : {evening, early}) {
    TGVar* var = calc.AddVar("F");
    var->SetKind("D");
    var->SetValue(TGDate{value});
  }
  EXPECT_EQ(calc.Vars[0]->ValueText(), c.leapEvening);
  EXPECT_EQ(calc.Vars[1]->ValueText(), c.leapAfterMidnight);

  TStream s;
  calc.SaveToStream(s);
  s.SetPosition(0);
  std::unique_ptr<TGObjeto> read = ReadObject(s, &doc);
  const auto* back = dynamic_cast<TGCalc*>(read.get());
  ASSERT_NE(back, nullptr) << ::testing::PrintToString(test::Recorder().Texts());
  ASSERT_EQ(back->Vars.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    ASSERT_TRUE(std::holds_alternative<TGDate>(back->Vars[i]->Value)) << i;
    EXPECT_NEAR(std::get<TGDate>(back->Vars[i]->Value).days, i == 0 ? evening : early, 1e-6) << i;
  }
}

TEST_P(LocaleTimeTextsTest, CertificateValidityBoundsInLocalDateAndTime) {
  const LocaleTimes& c = GetParam();
  static const test::TestIdentity root = test::MakeRoot({"AC RAIZ DE PRUEBAS", "LABORATORIO DE PRUEBAS"});
  test::CertificateSpec spec{"NOMBRE FIRMANTE UNO", "", "1F"};
  spec.notAfter = 1893522600;  // 2030-01-01 18:30:00
  const std::string der = test::MakeCertificate(spec, root).Der();
  test::ScopedTimeZone utc("UTC0");
  ScopedQtLocale locale(c.locale);
  const std::string text = CertificateDescription(der, false);
  EXPECT_NE(text.find(std::string(" - Válido desde: ") + c.validFrom + "\n - Válido hasta: " + c.validTo),
            std::string::npos)
      << text;
  EXPECT_EQ(text.substr(text.size() - std::string(c.validTo).size()), c.validTo) << text;
}

// Every field of Qt's pattern keeps its meaning; only the time zone goes, with the brackets
// and blanks that stood for it wherever it stands, and literal words stay quoted.
TEST(QtLocalePatterns, EveryFieldButTheZoneIsKept) {
  const struct {
    const char* locale;
    const char* time;
    const char* longDate;
  } cases[] = {
      {"zh_CN", "hh:nn:ss", nullptr},                      // "t HH:mm:ss": the zone leads
      {"fa_IR", "h:nn:ss", nullptr},                       // "H:mm:ss (t)"
      {"en_GB", "hh:nn:ss", "dddd, d mmmm yyyy"},          // "HH:mm:ss t"
      {"es_ES", "h:nn:ss", "dddd, d 'de' mmmm 'de' yyyy"},  // "dddd, d 'de' MMMM 'de' yyyy"
      {"hu_HU", "h:nn:ss", "yyyy. mmmm d., dddd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    ScopedQtLocale locale(c.locale);
    EXPECT_EQ(CurrentLocale().timeFormat, c.time);
    EXPECT_EQ(CurrentLocale().timeSeparator, ':');
    if (c.longDate) EXPECT_EQ(CurrentLocale().longDateFormat, c.longDate);
  }
  ScopedQtLocale spanish("es_ES");
  EXPECT_EQ(test::Eval("FormatDateTime('dddddd', EncodeDate(2024, 2, 29))"), Doc("jueves, 29 de febrero de 2024"));
  // Qt's Spanish after-noon text, with its no-break space, for a pattern that asks for it.
  EXPECT_EQ(test::Eval("FormatDateTime('h:nn ampm', 0.75)"), Doc("6:00 p.\u00a0m."));
}

INSTANTIATE_TEST_SUITE_P(QtLocales, LocaleTimeTextsTest, ::testing::ValuesIn(kLocales),
                         [](const ::testing::TestParamInfo<LocaleTimes>& info) {
                           return std::string(info.param.locale);
                         });

}  // namespace
}  // namespace pel
