/*
 * Checks the output of a copying command, then loads its input, leaving the scene in the host and
 * the record with the caller.
 */
#include "runner/cli/SceneFileCopy.h"

#include "runner/common/Files.h"
#include "runner/formats/SceneFiles.h"
#include "runner/record/HostSceneBuild.h"
#include "runner/report/ImportReportText.h"

namespace orvane::runner {

void CheckCopyOutput(const std::string& in, const std::string& out, bool force) {
  CheckOutputPath(out, force);
  CheckOutputFormat(out);
  if (!force && SameFile(out, in)) {
    throw InputError(out + ": refusing to overwrite the scene file (give --force to do so)");
  }
}

SceneRecord LoadSceneFile(const std::string& in, std::ostream& report) {
  SceneInput input = ReadSceneInput(in);
  // Printed before the build, so the report is out even when BuildHostScene throws.
  if (input.import) WriteImportReport(report, *input.import);
  BuildHostScene(input.record, in);
  // Without std::move the record would be copied, being a member of a local.
  return std::move(input.record);
}

}  // namespace orvane::runner
