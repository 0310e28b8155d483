/*
 * Guards the page's output and input, then turns the scene now in the host into a rig for the
 * page. The two checks belong before a run, while PageRigOfHostScene reads whatever the host holds
 * when called, so the caller builds the scene and takes its capture first. The glTF bytes and the
 * node names come from one record, which keeps them matching.
 */
#include "runner/cli/PageRigs.h"

#include "runner/common/Files.h"
#include "runner/common/InputError.h"
#include "runner/formats/gltf/GltfLimits.h"
#include "runner/formats/gltf/GltfWrite.h"
#include "runner/record/HostSceneRecord.h"
#include "runner/record/SceneNames.h"

namespace orvane::runner {

void CheckPageOutput(const std::string& html, std::initializer_list<const std::string*> others) {
  if (!HasPageSupport()) throw InputError(kNoPageSupport);
  CheckOutputPath(html);
  for (const std::string* other : others) {
    // An empty path is an output nobody asked for; SameFile also catches two spellings of one
    // path.
    if (!other->empty() && SameFile(html, *other)) {
      throw InputError(Printable(html) + ": the page would overwrite " + Printable(*other));
    }
  }
}

namespace {

constexpr char kPageNeedsGltf[] = "--html: ";

}  // namespace

void CheckPageHolds(const SceneRecord& record, const std::string& source) {
  try {
    CheckGltfSkinLimits(record, source);
  } catch (const InputError& e) {
    throw InputError(kPageNeedsGltf + std::string(e.what()));
  }
}

PageRig PageRigOfHostScene(const std::string& title, const SceneCapture& capture,
                           const std::set<std::string>& newChains,
                           const std::set<std::string>& splitBones,
                           const std::vector<ClipRecord>& clips) {
  SceneRecord record = RecordHostScene();
  // Set before WriteGltf, which takes the animations from the record.
  record.clips = clips;
  PageRig rig;
  rig.title = title;
  try {
    rig.glb = WriteGltf(record, true);
  } catch (const InputError& e) {
    throw InputError(kPageNeedsGltf + std::string(e.what()));
  }
  // A glTF node carries its object's own name: the full name without the
  // namespace of the model (or chain) that declares it.
  const SceneNames names = ResolveNames(record, "the page's scene");
  // A name the record does not declare passes unchanged. With the prefix "arm." the full name
  // "arm.root" becomes "root"; a name that does not begin with its prefix stays whole.
  auto node = [&](const std::string& full) {
    auto it = names.declared.find(full);
    if (it == names.declared.end()) return full;
    const std::string& prefix = names.prefix[it->second.object];
    return full.compare(0, prefix.size(), prefix) == 0 ? full.substr(prefix.size()) : full;
  };
  for (const ChainCapture& chain : capture.chains) {
    PageChain& c = rig.chains.emplace_back();
    c.root = node(chain.root);
    c.effector = node(chain.effector);
    for (const std::string& bone : chain.bones) c.bones.push_back(node(bone));
    // newChains holds full names, so the lookup takes chain.root, not the shortened c.root.
    c.isNew = newChains.count(chain.root) > 0;
  }
  for (const std::string& bone : splitBones) rig.splitBones.push_back(node(bone));
  return rig;
}

}  // namespace orvane::runner
