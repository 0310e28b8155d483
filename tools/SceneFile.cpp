/*
 * Loading reads the whole document into a record before building the host scene from it; saving
 * goes the opposite way.
 */
#include "tools/SceneFile.h"

#include "tools/SceneBuild.h"
#include "tools/SceneJsonRead.h"
#include "tools/SceneJsonWrite.h"
#include "tools/SceneRecordFromHost.h"

namespace orvane::tools {

void LoadScene(const Json& doc, const std::string& source) {
  BuildScene(ReadSceneJson(doc, source), source);
}

Json SaveScene() { return WriteSceneJson(RecordHostScene()); }

}  // namespace orvane::tools
