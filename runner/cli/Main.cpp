// The orvane command line: `split`, `show`, `convert` and `demo`.
#include <CLI/CLI.hpp>
#include <iostream>

#include "control/Host.h"
#include "runner/cli/BuiltInScenes.h"
#include "runner/cli/SplitCommand.h"
#include "runner/common/Files.h"
#include "runner/formats/SceneFiles.h"
#include "runner/formats/json/JsonSceneDoor.h"
#include "runner/record/HostSceneBuild.h"
#include "runner/report/ImportReportText.h"
#include "runner/report/Tree.h"

using namespace orvane::runner;

namespace {

// `orvane show` and `orvane convert`: reads a scene or rig file, prints
// the import report of a rig file and, with tree, the scene's tree; with out
// writes the scene in the format out's extension names.
int RunShow(const std::string& scene, const std::string& out, bool tree, bool outline, bool force) {
  try {
    if (!out.empty()) {
      CheckOutputPath(out);
      CheckOutputFormat(out);
      if (!force && SameFile(out, scene)) {
        throw InputError(out + ": refusing to overwrite the scene file (give --force to do so)");
      }
    }
    SceneInput input = ReadSceneInput(scene);
    if (input.import) WriteImportReport(std::cout, *input.import);
    BuildHostScene(input.record, scene);
    if (tree) std::cout << RenderTree(!outline);
    if (!out.empty()) {
      WriteFileAtomically(out, FormatSceneOutput(out));
      if (!tree) std::cout << "Wrote " << out << ".\n";
    }
    return kExitOk;
  } catch (const InputError& e) {
    std::cerr << "orvane: " << Printable(e.what()) << "\n";
  } catch (const host::Error& e) {
    std::cerr << "orvane: " << Printable(e.what()) << "\n";
  }
  return kExitInput;
}

// `orvane demo`: writes a built-in scene.
int RunDemo(const std::string& name, const std::string& out) {
  try {
    std::string text = FormatJson(BuiltInScene(name));
    if (out.empty()) {
      std::cout << text;
    } else {
      WriteFileAtomically(out, text);
    }
    return kExitOk;
  } catch (const InputError& e) {
    std::cerr << "orvane: " << Printable(e.what()) << "\n";
  }
  return kExitInput;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"orvane: runs the Orvane plug-in's command on scene files in the stand-in host."};
  app.require_subcommand(1, 1);

  SplitOptions split;
  split.module = ORVANE_MODULE_PATH;
  CLI::App* splitCommand = app.add_subcommand(
      "split",
      "Split the chains after the selected bones with the Orvane command, check that every "
      "weight and deformed point stayed where it was, and save the result.");
  splitCommand->add_option("SCENE", split.scene,
                           "The scene or rig file (default: the built-in demo arm).");
  // Selection options take one value each time they are given, and add up.
  auto addSelection = [&](const char* name, std::vector<std::string>& values, const char* help,
                          const char* typeName) {
    splitCommand->add_option(name, values, help)
        ->type_name(typeName)
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  };
  addSelection("--select", split.selection.nodes, "Select the object of this full name.", "NAME");
  addSelection("--branch", split.selection.branches,
               "Select the object of this full name as a branch (its descendants).", "NAME");
  addSelection("--vertices", split.selection.vertices,
               "Select points of a mesh (sets the \"Vertex\" filter).", "MESH:I,J,...");
  splitCommand->add_option("-o,--out", split.out,
                           "Write the resulting scene here (only when every check passed): "
                           ".json for the scene format, .glb or .gltf for glTF.");
  splitCommand->add_flag("--trace", split.trace, "Print the host's journal of calls.");
  splitCommand->add_option("--svg", split.svg, "Draw before and after into this SVG file.");
  splitCommand->add_flag("--force", split.force, "Allow OUT to be the scene file itself.");
  // What the report decides and writes.
  splitCommand->add_flag("--strict", split.strict,
                         "Exit 1 on the NOTEs of the command's designed effector re-parenting.");
  splitCommand->add_flag("--keep", split.keep, "Write OUT even when a check failed (exit 1).");
  splitCommand->add_flag("--normalize", split.normalize,
                         "Rescale weight rows that do not sum to 100 on load.");
  splitCommand->add_option("--report-json", split.reportJson,
                           "Also write the report as JSON (docs/report-format.md).");
  splitCommand
      ->add_option("--module", split.module,
                   "The Orvane module to load (default: the one built with this runner).")
      ->envname("ORVANE_MODULE")
      ->capture_default_str();

  std::string showScene, showOut;
  bool outline = false, showForce = false;
  CLI::App* showCommand = app.add_subcommand(
      "show", "Print the tree of a scene file, or of a rig file (FBX, glTF, Collada, X...).");
  showCommand->add_option("SCENE", showScene, "The scene or rig file.")->required();
  showCommand->add_flag("--outline", outline, "Names and kinds only, no numbers.");
  showCommand->add_option("-o,--out", showOut,
                          "Also write the scene back out, as `split` saves it.");
  showCommand->add_flag("--force", showForce, "Allow OUT to be the scene file itself.");

  std::string convertIn, convertOut;
  bool convertForce = false;
  CLI::App* convertCommand = app.add_subcommand(
      "convert",
      "Read a scene or rig file and write it as a scene file (.json) or glTF (.glb, .gltf).");
  convertCommand->add_option("IN", convertIn, "The scene or rig file.")->required();
  convertCommand
      ->add_option("OUT", convertOut, "The file to write; its extension picks the format.")
      ->required();
  convertCommand->add_flag("--force", convertForce, "Allow OUT to be IN itself.");

  std::string demoName = "arm", demoOut;
  CLI::App* demoCommand = app.add_subcommand(
      "demo", "Print or write one of the built-in scenes (arm, spine, two-characters).");
  demoCommand->add_option("NAME", demoName, "arm (the demo), spine or two-characters.")
      ->capture_default_str();
  demoCommand->add_option("-o,--out", demoOut, "Write the scene here instead of printing it.");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return kExitInput;
  }
  try {
    if (*splitCommand) return RunSplit(split, std::cout, std::cerr);
    if (*showCommand) return RunShow(showScene, showOut, true, outline, showForce);
    if (*convertCommand) return RunShow(convertIn, convertOut, false, false, convertForce);
    return RunDemo(demoName, demoOut);
  } catch (const std::exception& e) {
    std::cerr << "orvane: unexpected error: " << Printable(e.what()) << "\n";
    return kExitInput;
  }
}
