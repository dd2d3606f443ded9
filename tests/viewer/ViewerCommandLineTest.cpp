// The viewer's command line: what is a file name, what is an option, and the print switch.
#include <gtest/gtest.h>

#include "viewer/ViewerCommandLine.h"

namespace pel {
namespace {

using Mode = ViewerCommandLine::Mode;

TEST(ViewerCommandLineTest, OptionsFilesAndThePrintSwitch) {
  struct Row {
    QStringList args;
    Mode mode;
    QStringList files;
    int page;
  };
  const Row rows[] = {
      {{}, Mode::View, {}, 0},
      {{"a.vxg", "b.vxg"}, Mode::View, {"a.vxg", "b.vxg"}, 0},
      {{"--page", "3", "a.vxg"}, Mode::View, {"a.vxg"}, 3},
      {{"a.vxg", "--page=2"}, Mode::View, {"a.vxg"}, 2},
      {{"--help", "a.vxg"}, Mode::Help, {}, 0},
      {{"a.vxg", "-h"}, Mode::Help, {}, 0},
      {{"--version"}, Mode::Version, {}, 0},
      {{"--", "--help"}, Mode::View, {"--help"}, 0},
      // The print switch is exact and case-sensitive; after it everything is a file.
      {{"/p", "--help", "a.vxg"}, Mode::Print, {"--help", "a.vxg"}, 0},
      {{"/P"}, Mode::View, {"/P"}, 0},
      {{"a.vxg", "/p"}, Mode::View, {"a.vxg", "/p"}, 0},
      {{"--page"}, Mode::Error, {}, 0},
      {{"--page", "0", "a.vxg"}, Mode::Error, {}, 0},
      {{"--page", "x", "a.vxg"}, Mode::Error, {}, 0},
      {{"--pgae", "2"}, Mode::Error, {}, 0},
  };
  for (const Row& r : rows) {
    const ViewerCommandLine c = ParseViewerCommandLine(r.args);
    const std::string label = r.args.join(' ').toStdString();
    EXPECT_EQ(c.mode, r.mode) << label;
    if (r.mode == Mode::Help || r.mode == Mode::Version) continue;
    if (r.mode == Mode::Error) {
      EXPECT_FALSE(c.error.isEmpty()) << label;
      continue;
    }
    EXPECT_EQ(c.files, r.files) << label;
    EXPECT_EQ(c.page, r.page) << label;
  }
}

}  // namespace
}  // namespace pel
