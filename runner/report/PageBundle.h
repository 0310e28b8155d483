// The page's HTML and script, bundled at build time: from page/ with
// three.js by esbuild when the build had npm, else none.
#pragma once

#include <string_view>

namespace orvane::runner {

// True when this build carries the page. Constant time.
bool HasPageBundle();

// The page's text up to the place of its data, and from there to its end
// (the bundled script included): RenderHtmlPage writes the data between
// them. Both empty without the page. Constant time; the text is static.
std::string_view PageHead();
std::string_view PageTail();

}  // namespace orvane::runner
