/*
 * A document is read in full into a record before the host is touched, so a file that cannot be
 * read leaves the host's scene alone; saving records the host first.
 */
#include "runner/formats/json/JsonSceneDoor.h"

#include "runner/formats/json/SceneJsonRead.h"
#include "runner/formats/json/SceneJsonStream.h"
#include "runner/formats/json/SceneJsonWrite.h"
#include "runner/record/HostSceneBuild.h"
#include "runner/record/HostSceneRecord.h"

namespace orvane::runner {

void LoadScene(const Json& doc, const std::string& source) {
  BuildHostScene(ReadSceneJson(doc, source), source);
}

void LoadSceneText(const std::string& text, const std::string& source) {
  BuildHostScene(ReadSceneText(text, source), source);
}

Json SaveScene() { return WriteSceneJson(RecordHostScene()); }

}  // namespace orvane::runner
