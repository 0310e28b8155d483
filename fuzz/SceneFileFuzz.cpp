// Fuzz target for scene files: any bytes are parsed, read and built as the
// runner does; a scene that loads must save, load again and save to the
// same bytes, split with the Orvane command through the plug-in loader, and
// its result must save and reload to the same bytes too. Bad input must end
// in an InputError and nothing else: any other exception, a crash or a
// broken round trip aborts, which the fuzzer reports.
//
// With ORVANE_FUZZ_FAULTS=1 in the environment a hash of the input arms one
// host fault (the operation, and which of its calls from 1 to 16 fails);
// when the command then reports failure and no split of the run succeeded,
// every object, pose (within rounding), envelope (weights to the bit) and
// deformed point must be as before the run.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "control/Host.h"
#include "runner/common/InputError.h"
#include "runner/formats/json/JsonSceneDoor.h"
#include "runner/formats/json/JsonText.h"
#include "runner/report/SceneCapture.h"

namespace {

using namespace orvane::runner;

std::unique_ptr<host::Plugin> plugin;
bool faults = false;

[[noreturn]] void Defect(const std::string& what) {
  std::fprintf(stderr, "defect: %s\n", what.c_str());
  std::abort();
}

// Everything a failed run must leave as it was: the saved scene (objects,
// names, hierarchy, poses, chains, envelopes, selection) and every mesh's
// deformed points.
struct SceneState {
  Json scene;
  std::vector<std::vector<Eigen::Vector3d>> points;  // per mesh, in scene order
};

SceneState State() {
  SceneState state{SaveScene(), {}};
  for (const MeshCapture& mesh : Capture().meshes) state.points.push_back(mesh.rest);
  return state;
}

// Poses and points go through the host's floating-point kinematics (a child
// handed back to its old parent gets its local pose recomputed), so they may
// differ in their last bits; weights, names, order and everything else must
// be equal to the bit.
bool Near(double a, double b) {
  return a == b || std::fabs(a - b) <= 1e-12 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

// The path of the first difference between a and b, or "" when none.
std::string Difference(const Json& a, const Json& b, const std::string& path, bool exact) {
  if (a.type() != b.type()) {
    if (a.is_number() && b.is_number() && !exact && Near(a.get<double>(), b.get<double>())) {
      return "";
    }
    return path + ": " + a.dump() + " became " + b.dump();
  }
  if (a.is_object()) {
    if (a.size() != b.size()) return path + ": other keys";
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
      if (ia.key() != ib.key()) return path + ": key " + ia.key() + " became " + ib.key();
      const bool weights = ia.key() == "weights";
      std::string d = Difference(ia.value(), ib.value(), path + "." + ia.key(), exact || weights);
      if (!d.empty()) return d;
    }
    return "";
  }
  if (a.is_array()) {
    if (a.size() != b.size())
      return path + ": " + std::to_string(a.size()) + " entries became " + std::to_string(b.size());
    for (size_t i = 0; i < a.size(); ++i) {
      std::string d = Difference(a[i], b[i], path + "[" + std::to_string(i) + "]", exact);
      if (!d.empty()) return d;
    }
    return "";
  }
  if (a.is_number_float() && !exact && Near(a.get<double>(), b.get<double>())) return "";
  return a == b ? "" : path + ": " + a.dump() + " became " + b.dump();
}

// The scene's chain roots. A split that succeeded deletes its old root, so
// a run in which every one of them is still there split nothing.
std::vector<XSI::CRef> ChainRoots() {
  std::vector<XSI::CRef> roots;
  for (const XSI::CRef& o : host::Descendants(host::SceneRoot())) {
    if (o.GetClassID() == XSI::siChainRootID) roots.push_back(o);
  }
  return roots;
}

bool AllValid(const std::vector<XSI::CRef>& refs) {
  for (const XSI::CRef& r : refs) {
    if (!r.IsValid()) return false;
  }
  return true;
}

std::string Difference(const SceneState& a, const SceneState& b) {
  std::string d = Difference(a.scene, b.scene, "scene", false);
  if (!d.empty()) return d;
  if (a.points.size() != b.points.size()) return "the number of meshes changed";
  for (size_t m = 0; m < a.points.size(); ++m) {
    if (a.points[m].size() != b.points[m].size()) return "a mesh's point count changed";
    for (size_t p = 0; p < a.points[m].size(); ++p) {
      for (int k = 0; k < 3; ++k) {
        if (!Near(a.points[m][p][k], b.points[m][p][k])) {
          return "deformed point " + std::to_string(p) + " of mesh " + std::to_string(m) + " moved";
        }
      }
    }
  }
  return "";
}

// Loads text, saves it, loads the saved bytes and saves again: the two saves
// must be equal. Returns the saved bytes.
std::string RoundTrip(const std::string& saved, const char* what) {
  try {
    LoadSceneText(saved, what);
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
    LoadSceneText(text, "input");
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
  const SceneState before = faults ? State() : SceneState{};
  const std::vector<XSI::CRef> roots = faults ? ChainRoots() : std::vector<XSI::CRef>{};
  if (faults) host::FailCall(operation, call);
  const XSI::CStatus status = plugin->Run("Orvane");
  host::FailCall(operation, 0);
  if (!status.Succeeded()) {
    // Splits of other selected bones may have succeeded, and keep their
    // changes; a run that split nothing must have changed nothing.
    const std::string changed = faults && AllValid(roots) ? Difference(before, State()) : "";
    if (!changed.empty()) {
      Defect("a failed run changed the scene; fault: call " + std::to_string(call) +
             " of operation " + std::to_string(static_cast<int>(operation)) +
             " (host::Operation) failed; " + changed);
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
