// Fuzz target for scene files: any bytes are parsed, read and built as the
// runner does; a scene that loads must save, load again and save to the
// same bytes, split with the Orvane command through the plug-in loader, and
// its result must save and reload to the same bytes too. Bad input must end
// in an InputError and nothing else: any other exception, a crash or a
// broken round trip aborts, which the fuzzer reports.
//
// With ORVANE_FUZZ_FAULTS=1 in the environment a hash of the input arms one
// host fault (the operation, and which of its calls from 1 to 16 fails);
// when the command then reports failure, every object, pose, envelope and
// deformed point must be as before the run.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "control/Host.h"
#include "tools/InputError.h"
#include "tools/JsonText.h"
#include "tools/SceneCapture.h"
#include "tools/SceneFile.h"

namespace {

using namespace orvane::tools;

std::unique_ptr<host::Plugin> plugin;
bool faults = false;

[[noreturn]] void Defect(const std::string& what) {
  std::fprintf(stderr, "defect: %s\n", what.c_str());
  std::abort();
}

// Everything a failed run must leave as it was: the saved scene (objects,
// names, hierarchy, poses, chains, envelopes, selection) and every mesh's
// deformed points, bit for bit.
std::string State() {
  std::string state = FormatJson(SaveScene());
  for (const MeshCapture& mesh : Capture().meshes) {
    state += mesh.name + ":";
    for (const Eigen::Vector3d& p : mesh.rest) {
      char text[128];
      std::snprintf(text, sizeof text, " %a %a %a", p.x(), p.y(), p.z());
      state += text;
    }
    state += "\n";
  }
  return state;
}

// The first line where a and b differ, in both.
std::string FirstDifference(const std::string& a, const std::string& b) {
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  auto line = [at](const std::string& text) {
    const size_t start = text.rfind('\n', at ? at - 1 : 0);
    const size_t begin = start == std::string::npos || at == 0 ? 0 : start + 1;
    return text.substr(begin, text.find('\n', at) - begin);
  };
  return "before: " + line(a) + "\n  after: " + line(b);
}

// Loads text, saves it, loads the saved bytes and saves again: the two saves
// must be equal. Returns the saved bytes.
std::string RoundTrip(const std::string& saved, const char* what) {
  try {
    LoadScene(ParseJson(saved, what), what);
  } catch (const InputError& e) {
    Defect(std::string(what) + " does not load: " + e.what());
  }
  const std::string again = FormatJson(SaveScene());
  if (again != saved) Defect(std::string(what) + " saves to other bytes");
  return again;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* mode = std::getenv("ORVANE_FUZZ_FAULTS");
  faults = mode && std::string(mode) == "1";
  plugin = std::make_unique<host::Plugin>(ORVANE_MODULE_PATH);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  host::Operation operation = host::Operation::Add2DChain;
  long call = 0;
  if (faults) {
    // The fault comes from a hash of the whole input, so that every seed is
    // a scene as it is and any change to it picks another fault.
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    // Its low bits barely change with white space: mix them all in.
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdull;
    hash ^= hash >> 33;
    operation = static_cast<host::Operation>(hash % 8);
    call = static_cast<long>((hash / 8) % 16) + 1;
  }
  try {
    LoadScene(ParseJson(text, "input"), "input");
  } catch (const InputError&) {
    return 0;  // refused with a message, as it must be
  }
  std::string saved;
  try {
    saved = FormatJson(SaveScene());
  } catch (const InputError&) {
    return 0;  // a selection the file format cannot hold
  }
  saved = RoundTrip(saved, "saved");
  const std::string before = State();
  if (faults) host::FailCall(operation, call);
  const XSI::CStatus status = plugin->Run("Orvane");
  host::FailCall(operation, 0);
  if (!status.Succeeded()) {
    const std::string after = faults ? State() : before;
    if (after != before) {
      Defect("a failed run changed the scene; fault: call " + std::to_string(call) +
             " of operation " + std::to_string(static_cast<int>(operation)) +
             " (host::Operation) failed; " + FirstDifference(before, after));
    }
    return 0;
  }
  std::string split;
  try {
    split = FormatJson(SaveScene());
  } catch (const InputError& e) {
    Defect(std::string("the split scene does not save: ") + e.what());
  }
  RoundTrip(split, "split");
  return 0;
}
