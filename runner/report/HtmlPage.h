// The page of a split (--html): one self-contained HTML file that shows the
// rigs before and after, skinned and posed by three.js in the browser from
// glTF files embedded in it, beside the report's result.
#pragma once

#include <string>
#include <vector>

#include "runner/report/ReportResult.h"

namespace orvane::runner {

// What a build without the page says for --html.
inline constexpr char kNoPageSupport[] =
    "this build has no page support (--html): it was built without npm; install npm "
    "(tools/install-deps.sh does) and build the runner again";

// One chain of a rig, its elements by the names of the glTF file's nodes.
struct PageChain {
  std::string root, effector;
  std::vector<std::string> bones;
  bool isNew = false;  // made by the split
};

// One rig as the page shows it.
struct PageRig {
  std::string title;  // "before the split", "after the split", or the file
  std::string glb;    // the rig as a .glb file's bytes
  std::vector<PageChain> chains;
  std::vector<std::string> splitBones;  // the bones split after, by node name
};

// What the page shows: one rig (a scene shown alone) or two (before and
// after), and the report of the split when there is one.
struct PageInput {
  std::string title;
  std::vector<PageRig> rigs;
  const RunReport* report = nullptr;  // not owned; null: no split
  // The fraction of a mesh's size its deformed points may move (the
  // report's); the page judges three.js's float32 skinning within
  // kPageFloat32Tolerance at least.
  double moveTolerance = 0.0;
};

// The least tolerance the page's live figure is judged by: three.js skins
// in float32 numbers.
inline constexpr double kPageFloat32Tolerance = 1e-6;

// True when this build carries the page (it was built with npm).
bool HasPageSupport();

// The page: the bundled HTML with input as JSON data in it (every "<" of
// the data escaped, so no name or file closes its script element): the
// rigs, their .glb files' bytes as base64 pieces, each piece the files
// share once (SharePageBytes), and of the report's result the verdict, the NOTE and FAIL lines and
// each mesh's and each clip's figures with the verdict the checks gave
// them; the page decides nothing. Throws InputError with kNoPageSupport
// when the build has no page. Linear in the size of the rigs' files.
std::string RenderHtmlPage(const PageInput& input);

}  // namespace orvane::runner
