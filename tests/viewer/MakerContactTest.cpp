// The maker's contact details come from the build configuration: the about box shows and
// links exactly those, and no reserved example domain gets through.
#include <gtest/gtest.h>

#include <QLabel>
#include <QRegularExpression>

#include "viewer/AboutBox.h"
#include "viewer/Maker.h"

namespace pel {
namespace {

TEST(MakerContact, TheAboutBoxShowsTheConfiguredAddresses) {
  const QString web = QLatin1String(maker::kWebAddress);
  const QString mail = QLatin1String(maker::kMailAddress);
  TFAcercaDe box;
  EXPECT_TRUE(box.WebLabel()->text().contains(QStringLiteral("href=\"https://") + web + "\"")) << box.WebLabel()->text().toStdString();
  EXPECT_TRUE(box.WebLabel()->text().contains(">" + web + "<"));
  EXPECT_TRUE(box.MailLabel()->text().contains(QStringLiteral("href=\"mailto:") + mail + "\"")) << box.MailLabel()->text().toStdString();
  EXPECT_EQ(MakerWebUrl(), "https://" + web);
  EXPECT_EQ(MakerMailUrl(), "mailto:" + mail);

  const QRegularExpression placeholder(QStringLiteral("(^|[.@])(example\\.(com|org|net)|[^.@]+\\.(example|invalid|test|localhost)|localhost)$"));
  for (const QString& address : {web, mail}) EXPECT_FALSE(placeholder.match(address).hasMatch()) << address.toStdString();
  EXPECT_TRUE(mail.contains('@'));
}

}  // namespace
}  // namespace pel
