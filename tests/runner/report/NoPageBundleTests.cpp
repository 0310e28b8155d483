// A runner built without the page (no npm on the build machine): --html is
// refused in one line before anything is read, run or written. This test
// links the page's stand-in for a build without it in place of the bundle.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "runner/cli/ShowCommand.h"
#include "runner/cli/SplitCommand.h"
#include "runner/report/HtmlPage.h"

namespace orvane::runner {
namespace {

const std::string kWork = ORVANE_PAGE_WORK "/";

TEST(NoPage, SplitWithHtmlSaysInOneLineThatThisBuildHasNoPageAndWritesNothing) {
  ASSERT_FALSE(HasPageSupport());
  SplitOptions options;
  options.scene = ORVANE_EXAMPLES "/arm.json";
  options.module = ORVANE_MODULE_PATH;
  options.html = kWork + "no-page.html";
  options.out = kWork + "no-page-out.json";
  options.reportJson = kWork + "no-page-report.json";
  std::filesystem::remove(options.html);
  std::ostringstream out, err;
  EXPECT_EQ(RunSplit(options, out, err), kExitInput);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), std::string("orvane: ") + kNoPageSupport + "\n");
  for (const std::string& file : {options.html, options.out, options.reportJson}) {
    EXPECT_FALSE(std::filesystem::exists(file)) << file;
  }
}

TEST(NoPage, ShowWithHtmlSaysSoToo) {
  ShowOptions options;
  options.scene = ORVANE_EXAMPLES "/arm.json";
  options.html = kWork + "no-page-show.html";
  std::ostringstream out, err;
  EXPECT_EQ(RunShow(options, out, err), kExitInput);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), std::string("orvane: ") + kNoPageSupport + "\n");
  EXPECT_FALSE(std::filesystem::exists(options.html));
}

}  // namespace
}  // namespace orvane::runner
