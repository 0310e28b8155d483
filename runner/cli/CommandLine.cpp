/*
 * Declares the four commands with CLI11, parses the arguments and runs the command that was given.
 * Each Add function binds its options by reference to an options struct owned by RunCommandLine,
 * so parsing fills the struct and the matching Run function then receives it. The limits go
 * another way: they are written into the one object that Limits() returns, which split, show and
 * convert share. Defaults shown in the help are captured while the options are declared, so a
 * struct must hold its defaults before its Add function is called.
 */
#include "runner/cli/CommandLine.h"

#include <CLI/CLI.hpp>
#include <iostream>

#include "runner/cli/BuiltInScenes.h"
#include "runner/cli/CatchLadder.h"
#include "runner/cli/ConvertCommand.h"
#include "runner/cli/DemoCommand.h"
#include "runner/cli/ShowCommand.h"
#include "runner/cli/SplitCommand.h"
#include "runner/common/Limits.h"
#include "runner/formats/FileFormats.h"

namespace orvane::runner {

namespace {

// What --force allows, the same for every command that writes a scene.
constexpr const char* kForceHelp =
    "Allow OUT to be the input file itself or a read-only file, and write a file of several "
    "hard links in place.";

// An output path given as an empty string (an unset variable in a script)
// names no file: it is refused rather than taken for no output at all.
const CLI::Validator kNamesFile(
    [](const std::string& path) {
      // CLI11 takes an empty result as acceptance and any other text as the error message.
      return path.empty() ? std::string("an empty path names no file") : std::string();
    },
    "PATH");

// The largest value a limit takes: megabytes up to 2^32 (4 PB) and seconds
// up to a year, so that a limit in bytes never overflows.
constexpr size_t kMostMegabytes = size_t{1} << 32;
// 366 days, to cover a leap year: 31,622,400 seconds, which fits a 32-bit unsigned.
constexpr unsigned kMostSeconds = 366u * 24 * 3600;

// The limits a file may make a run spend (RunnerLimits), each an option
// and an environment variable of its own.
void AddLimits(CLI::App* command) {
  // A reference, not a copy: the options must write into the shared object, since the limits are
  // not passed to the Run functions. Each range starts at 1, so 0 is refused and cannot serve as
  // "no limit".
  RunnerLimits& limits = Limits();
  command
      ->add_option("--import-seconds", limits.importSeconds,
                   "Seconds the import of a rig file may take.")
      ->envname("ORVANE_IMPORT_SECONDS")
      ->check(CLI::Range(1u, kMostSeconds))
      ->capture_default_str();
  command
      ->add_option("--import-memory", limits.importMegabytes,
                   "Megabytes of memory the import of a rig file may take.")
      ->envname("ORVANE_IMPORT_MEMORY")
      ->check(CLI::Range(size_t{1}, kMostMegabytes))
      ->capture_default_str();
  command
      ->add_option("--file-size", limits.fileMegabytes,
                   "Megabytes each file of a rig (the file, its buffers, its images) may have.")
      ->envname("ORVANE_FILE_SIZE")
      ->check(CLI::Range(size_t{1}, kMostMegabytes))
      ->capture_default_str();
  command
      ->add_option("--envelope-memory", limits.envelopeMegabytes,
                   "Megabytes the dense envelope weights of a scene may take, every copy a run "
                   "holds counted.")
      ->envname("ORVANE_ENVELOPE_MEMORY")
      ->check(CLI::Range(size_t{1}, kMostMegabytes))
      ->capture_default_str();
}

// The returned subcommand lets RunCommandLine ask after parsing whether it was the one given.
// split must stay alive until then, because the options keep references to its fields.
CLI::App* AddSplit(CLI::App& app, SplitOptions& split) {
  CLI::App* command = app.add_subcommand(
      "split",
      "Split the chains after the selected bones with the Orvane command, check that every "
      "weight and deformed point stayed where it was, and save the result.");
  // Not required, unlike the input of show and convert, because split can fall back on the demo.
  command->add_option("SCENE", split.scene,
                      "The scene or rig file (default: the built-in demo arm).");
  // Selection options take one value each time they are given, and add up.
  auto addSelection = [&](const char* name, std::vector<std::string>& values, const char* help,
                          const char* typeName) {
    // A vector option would otherwise go on taking values, and in "--select B2 scene.json" the
    // scene would become a second name. With one value per use, "--select Hero.B2 --select
    // Villain.B1" collects both names.
    command->add_option(name, values, help)
        ->type_name(typeName)
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  };
  addSelection("--select", split.selection.nodes, "Select the object of this full name.", "NAME");
  addSelection("--branch", split.selection.branches,
               "Select the object of this full name as a branch (its descendants).", "NAME");
  // No delimiter is set, so CLI11 leaves the commas alone and "Sleeve:1,2,3" arrives as one
  // string.
  addSelection("--vertices", split.selection.vertices,
               "Select points of a mesh (sets the \"Vertex\" filter).", "MESH:I,J,...");
  command
      ->add_option("-o,--out", split.out,
                   "Write the resulting scene here (only when every check passed): " +
                       WrittenFormatsText() + ".")
      ->check(kNamesFile);
  command->add_flag("--trace", split.trace, "Print the host's journal of calls.");
  command->add_option("--svg", split.svg, "Draw before and after into this SVG file.")
      ->check(kNamesFile);
  command->add_flag("--force", split.force, kForceHelp);
  // What the report decides and writes.
  command->add_flag("--strict", split.strict,
                    "Exit 1 on the NOTEs of the command's designed effector re-parenting.");
  command->add_flag("--keep", split.keep, "Write OUT even when a check failed (exit 1).");
  command->add_flag("--normalize", split.normalize,
                    "Rescale weight rows that do not sum to 100 on load.");
  command
      ->add_option("--report-json", split.reportJson,
                   "Also write the report as JSON (docs/report-format.md).")
      ->check(kNamesFile);
  command
      ->add_option("--html", split.html,
                   "Write a page that shows before and after, posed and playing, in a browser "
                   "(one self-contained HTML file).")
      ->check(kNamesFile);
  // The default is read from split.module here, so the caller must have set it already.
  command
      ->add_option("--module", split.module,
                   "The Orvane module to load (default: the one built with this runner).")
      ->envname("ORVANE_MODULE")
      ->capture_default_str();
  AddLimits(command);
  return command;
}

CLI::App* AddShow(CLI::App& app, ShowOptions& show) {
  CLI::App* command = app.add_subcommand("show", "Print the tree of " + ReadFormatsText() + ".");
  command->add_option("SCENE", show.scene, "The scene or rig file.")->required();
  command->add_flag("--outline", show.outline, "Names and kinds only, no numbers.");
  command->add_option("-o,--out", show.out, "Also write the scene back out, as `split` saves it.")
      ->check(kNamesFile);
  command->add_flag("--force", show.force, kForceHelp);
  command
      ->add_option("--html", show.html,
                   "Write a page that shows the rig, posed and playing, in a browser.")
      ->check(kNamesFile);
  AddLimits(command);
  return command;
}

// Positionals fill in the order they are declared, so IN has to come before OUT.
CLI::App* AddConvert(CLI::App& app, ConvertOptions& convert) {
  CLI::App* command = app.add_subcommand(
      "convert", "Read " + ReadFormatsText() + " and write it in the format of OUT's extension: " +
                     WrittenFormatsText() + ".");
  command->add_option("IN", convert.in, "The scene or rig file.")->required();
  command->add_option("OUT", convert.out, "The file to write; its extension picks the format.")
      ->required()
      ->check(kNamesFile);
  command->add_flag("--force", convert.force, kForceHelp);
  AddLimits(command);
  return command;
}

// The names come from the scene table, joined as "arm, spine, two-characters", so the help follows
// the table. The limits are left off because these scenes are built in code, not imported.
CLI::App* AddDemo(CLI::App& app, DemoOptions& demo) {
  std::string names;
  for (const std::string& name : BuiltInSceneNames()) names += (names.empty() ? "" : ", ") + name;
  CLI::App* command =
      app.add_subcommand("demo", "Print or write one of the built-in scenes (" + names + ").");
  command
      ->add_option("NAME", demo.name,
                   "The built-in scene (" + names + "; the first is the demo `split` runs).")
      ->capture_default_str();
  command->add_option("-o,--out", demo.out, "Write the scene here instead of printing it.")
      ->check(kNamesFile);
  return command;
}

}  // namespace

int RunCommandLine(int argc, char** argv, const std::string& module) {
  CLI::App app{"orvane: runs the Orvane plug-in's command on scene files in the stand-in host."};
  // Exactly one command: none at all is a parse error and ends in kExitInput.
  app.require_subcommand(1, 1);
  SplitOptions split;
  // Must come before AddSplit, which captures it as the default of --module.
  split.module = module;
  ShowOptions show;
  ConvertOptions convert;
  DemoOptions demo;
  CLI::App* splitCommand = AddSplit(app, split);
  CLI::App* showCommand = AddShow(app, show);
  CLI::App* convertCommand = AddConvert(app, convert);
  AddDemo(app, demo);
  try {
    // The help requests derive from ParseError, so their handlers have to come first; otherwise
    // --help would return kExitInput.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // Called for the message it prints; CLI11's own exit code is dropped in favour of the
    // runner's.
    app.exit(e);
    return kExitInput;
  }
  // An App converts to true when it was given on the command line. Since exactly one command was,
  // demo is what remains after the three tests.
  if (*splitCommand) return RunSplit(split, std::cout, std::cerr);
  if (*showCommand) return RunShow(show, std::cout, std::cerr);
  if (*convertCommand) return RunConvert(convert, std::cout, std::cerr);
  return RunDemo(demo, std::cout, std::cerr);
}

}  // namespace orvane::runner
