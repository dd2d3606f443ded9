// The streaming JSON writer of `vxg info`: numbers read as Qt's JSON writer printed them,
// texts escaped, and the layout a JSON reader takes back value for value.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "support/JsonWriter.h"

namespace pel {
namespace {

// Everything a writer wrote to a temporary stream.
template <typename F>
std::string Written(F&& write) {
  std::FILE* f = std::tmpfile();
  {
    JsonWriter w(f);
    write(w);
    EXPECT_TRUE(w.Flush());
  }
  std::string out;
  std::rewind(f);
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
  std::fclose(f);
  return out;
}

TEST(JsonWriter, NumbersReadAsQtsJsonWriterPrintedThem) {
  const double values[] = {0, -0.0, 1, -7, 21, 29.7, 0.1, 0.3, 1.0 / 3, 0.001, 0.0001, 0.00015, 1e-5,
                           1.5e-7, 5e-324, -1e-300, 123456.789, 1234567.25, 1000000.5,
                           2.0 / 3 * 1e10, 1e15, 1e16, 1.5e16, 9007199254740992.0, 9007199254740994.0,
                           1.2345678901234568e17, 12345678901234567e3, 1.23e20, 1e21, 1.5e300,
                           0.00030000000000000003, 2147483647.0, -2147483648.0};
  for (const double v : values) {
    const QByteArray qt = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    EXPECT_EQ("[" + JsonWriter::NumberText(v) + "]", qt.toStdString()) << v;
  }
  EXPECT_EQ(JsonWriter::NumberText(std::numeric_limits<double>::quiet_NaN()), "null");
  EXPECT_EQ(JsonWriter::NumberText(-std::numeric_limits<double>::infinity()), "null");
}

TEST(JsonWriter, NestedValuesReadBackAsWritten) {
  const std::string text = Written([](JsonWriter& w) {
    w.BeginObject();
    w.Key("name");
    w.String("quote \" back \\ tab \t line \n cr \r bell \x07 \xc3\xb3");
    w.Key("empty");
    w.BeginArray();
    w.EndArray();
    w.Key("points");
    w.BeginArray(true);
    for (int i = 0; i < 3; ++i) {
      w.BeginArray(true);
      w.Number(i + 0.5);
      w.Integer(-i);
      w.EndArray();
    }
    w.EndArray();
    w.Key("list");
    w.BeginArray();
    w.BeginObject();
    w.Key("flag");
    w.Bool(true);
    w.Key("none");
    w.Null();
    w.EndObject();
    w.BeginObject();
    w.EndObject();
    w.EndArray();
    w.EndObject();
  });
  QJsonParseError error;
  const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error).object();
  ASSERT_EQ(error.error, QJsonParseError::NoError) << text;
  EXPECT_EQ(o["name"].toString(), QString::fromUtf8("quote \" back \\ tab \t line \n cr \r bell \x07 \xc3\xb3"));
  EXPECT_EQ(o["empty"].toArray(), QJsonArray{});
  EXPECT_EQ(o["points"].toArray(), (QJsonArray{QJsonArray{0.5, 0}, QJsonArray{1.5, -1}, QJsonArray{2.5, -2}}));
  EXPECT_EQ(o["list"].toArray(), (QJsonArray{QJsonObject{{"flag", true}, {"none", QJsonValue()}}, QJsonObject{}}));
  // Keys in the order written; a point list on the line of its key.
  EXPECT_LT(text.find("\"name\""), text.find("\"empty\""));
  EXPECT_LT(text.find("\"points\""), text.find("\"list\""));
  EXPECT_NE(text.find("\"points\": [[0.5, 0], [1.5, -1], [2.5, -2]],\n"), std::string::npos) << text;
}

// A summary larger than the buffer arrives whole, and a stream that cannot be written is
// reported rather than taken for success.
TEST(JsonWriter, LongOutputArrivesWholeAndWriteErrorsAreReported) {
  const std::string text = Written([](JsonWriter& w) {
    w.BeginArray();
    for (int i = 0; i < 100000; ++i) w.String(std::string(i % 7, 'a'));
    w.EndArray();
  });
  const QJsonArray a = QJsonDocument::fromJson(QByteArray::fromStdString(text)).array();
  ASSERT_EQ(a.size(), 100000);
  EXPECT_EQ(a[99999].toString(), QString(99999 % 7, 'a'));

  if (std::FILE* full = std::fopen("/dev/full", "w")) {
    JsonWriter w(full);
    w.BeginArray();
    w.String(std::string(200000, 'x'));
    w.EndArray();
    EXPECT_FALSE(w.Flush());
    std::fclose(full);
  }
}

}  // namespace
}  // namespace pel
