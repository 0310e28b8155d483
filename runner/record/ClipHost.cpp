/*
 * Reads the host's scene into flat lists and prepares what RekeyClips needs to carry clips onto
 * it. Walk puts parents before children, and the passes over its lists rely on that order to use a
 * parent's result for its children. RekeyOntoHost walks the scene again on its own, then gives
 * each object a driver node and a constant offset from it before handing over the clips.
 */
#include "runner/record/ClipHost.h"

#include "control/Host.h"

namespace orvane::runner {

namespace {

// The host's objects below the scene root, parents first, with the index of
// each one's parent (-1: the scene root).
void Walk(std::vector<XSI::CRef>& objects, std::vector<int>& parents) {
  std::vector<std::pair<XSI::CRef, int>> stack;
  const std::vector<XSI::CRef> top = host::Children(host::SceneRoot());
  // Pushed in reverse so that the stack yields siblings in the host's order.
  for (auto it = top.rbegin(); it != top.rend(); ++it) stack.emplace_back(*it, -1);
  while (!stack.empty()) {
    auto [ref, parent] = stack.back();
    stack.pop_back();
    // The position this object is about to take; its children carry it as their parent index.
    const int index = static_cast<int>(objects.size());
    objects.push_back(ref);
    parents.push_back(parent);
    const std::vector<XSI::CRef> children = host::Children(ref);
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.emplace_back(*it, index);
  }
}

std::vector<PoseValue> Globals(const std::vector<MotionNode>& nodes) {
  std::vector<PoseValue> globals(nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) {
    const int p = nodes[i].parent;
    // Needs each parent at a lower index than its child, so that globals[p] is already final.
    globals[i] = p < 0 ? nodes[i].rest : globals[p] * nodes[i].rest;
  }
  return globals;
}

}  // namespace

std::vector<MotionNode> HostMotionNodes() {
  std::vector<XSI::CRef> objects;
  std::vector<int> parents;
  Walk(objects, parents);
  std::vector<MotionNode> nodes(objects.size());
  for (size_t i = 0; i < objects.size(); ++i) {
    nodes[i].name = host::FullName(objects[i]);
    nodes[i].parent = parents[i];
    // An object directly below the scene root takes its global pose, since parent -1 means it
    // stands in the scene and Globals multiplies nothing in front of it.
    nodes[i].rest = parents[i] < 0 ? host::Global(objects[i]) : host::Local(objects[i]);
  }
  return nodes;
}

std::map<std::string, int> DriversByName(const std::vector<MotionNode>& nodes) {
  std::map<std::string, int> drivers;
  // When two nodes share a name, emplace keeps the first.
  for (size_t i = 0; i < nodes.size(); ++i) drivers.emplace(nodes[i].name, static_cast<int>(i));
  return drivers;
}

RekeyedClips RekeyOntoHost(const std::vector<ClipRecord>& clips,
                           const std::vector<MotionNode>& nodes,
                           const std::map<std::string, int>& driverOf,
                           const std::vector<MotionNode>* posedAsScene) {
  std::vector<XSI::CRef> objects;
  std::vector<int> parents;
  Walk(objects, parents);
  // A list of another length cannot match nodes index by index, so it is passed over and nodes'
  // own rest poses are used.
  const bool posed = posedAsScene && posedAsScene->size() == nodes.size();
  const std::vector<PoseValue> sourceGlobals = Globals(posed ? *posedAsScene : nodes);
  std::vector<MotionTarget> targets(objects.size());
  for (size_t i = 0; i < objects.size(); ++i) {
    MotionTarget& target = targets[i];
    target.name = host::FullName(objects[i]);
    target.parent = parents[i];
    const PoseValue global = host::Global(objects[i]);
    target.standing = target.parent < 0 ? global : host::Local(objects[i]);
    auto it = driverOf.find(target.name);
    if (it != driverOf.end()) {
      // Used unchecked as an index into sourceGlobals, so driverOf must hold indices into nodes.
      target.driver = it->second;
    } else if (target.parent >= 0) {
      // The parent's driver is already settled, and may itself be inherited, so this finds the
      // nearest ancestor with one; -1 passes down the same way.
      target.driver = targets[target.parent].driver;
    }
    // Chosen so that driver global * offset gives the object's global pose now: with a driver at x
    // = 2 and an object at x = 5, both unrotated and unscaled, the offset is 3 along x. Without a
    // driver the offset is the global pose itself.
    target.offset = target.driver < 0
                        ? global
                        : PoseValue(sourceGlobals[target.driver].inverse(Eigen::Affine) * global);
  }
  return RekeyClips(clips, nodes, targets);
}

}  // namespace orvane::runner
