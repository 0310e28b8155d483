#include "runner/report/Tree.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "control/Host.h"
#include "runner/common/InputError.h"
#include "runner/record/HostTypes.h"

namespace orvane::runner {

namespace {

// A number with six significant digits.
std::string FormatNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value == 0.0 ? 0.0 : value);
  return text;
}

// "(x, y, z)" with six significant digits; rounding noise (a coordinate
// below 1e-12 of the largest one, 1e-16 beside 10) as 0.
std::string FormatPoint(const Eigen::Vector3d& p) {
  const double noise = 1e-12 * std::max(1.0, p.cwiseAbs().maxCoeff());
  auto coordinate = [&](double v) { return FormatNumber(std::fabs(v) < noise ? 0.0 : v); };
  return "(" + coordinate(p.x()) + ", " + coordinate(p.y()) + ", " + coordinate(p.z()) + ")";
}

// A bone's number in its chain. The tree visits a chain's bones in order,
// so each look-up starts after the bone found last: one step each, where a
// search from the first bone would make a long chain's tree quadratic.
class BoneNumbers {
 public:
  size_t Of(const XSI::CRef& root, const XSI::CRef& bone) {
    if (!(root == root_)) {
      root_ = root;
      bones_ = host::Bones(root);
      last_ = 0;
    }
    for (size_t step = 0; step < bones_.size(); ++step) {
      const size_t index = (last_ + step) % bones_.size();
      if (bones_[index] == bone) return (last_ = index) + 1;
    }
    return bones_.size() + 1;
  }

 private:
  XSI::CRef root_;
  std::vector<XSI::CRef> bones_;
  size_t last_ = 0;
};

std::string Describe(const XSI::CRef& ref, bool withNumbers, BoneNumbers& numbers) {
  const std::string type = host::TypeOf(ref);
  std::string text;
  if (type == kModelType) {
    text = "model";
  } else if (type == kNullType) {
    text = "null";
  } else if (type == kMeshType) {
    text = "mesh, " + std::to_string(host::Points(ref).size()) + " points";
    // "envelope: B1 B2", or with several "envelope 1: B1 B2, envelope 2: B3".
    std::vector<XSI::CRef> envelopes = host::Envelopes(ref);
    for (size_t e = 0; e < envelopes.size(); ++e) {
      text += ", envelope" + (envelopes.size() == 1 ? std::string() : " " + std::to_string(e + 1)) +
              ":";
      for (const XSI::CRef& d : host::Deformers(envelopes[e])) text += " " + host::FullName(d);
    }
  } else {
    XSI::CRef root = host::ChainRootOf(ref);
    std::string chain = "chain " + host::FullName(root);
    if (type == kChainRootType) {
      text = "[" + chain + ": root, " + (host::Is3DChain(root) ? "3D" : "2D") +
             (host::IsMuted(root) ? ", IK muted" : "") + "]";
    } else if (type == kEffectorType) {
      text = "[" + chain + ": effector]";
    } else {
      text = "[" + chain + ": bone " + std::to_string(numbers.Of(root, ref));
      if (withNumbers) text += ", length " + FormatNumber(host::BoneLength(ref));
      text += "]";
    }
  }
  if (withNumbers) text += " at " + FormatPoint(host::Global(ref).translation());
  return text;
}

// Two spaces per level, up to kMaxIndentLevel; deeper lines say their
// level, so that the text stays linear in the objects.
std::string Indent(size_t level) {
  if (level <= kMaxIndentLevel) return std::string(level * 2, ' ');
  return std::string(kMaxIndentLevel * 2, ' ') + "[level " + std::to_string(level) + "] ";
}

// Depth first, children in the host's order, with an explicit stack: a
// scene may be nested far deeper than the call stack would allow.
void Render(const XSI::CRef& top, bool withNumbers, std::string& out) {
  struct Level {
    std::vector<XSI::CRef> children;
    size_t next = 0;
  };
  std::vector<Level> stack;
  stack.push_back({host::Children(top), 0});
  BoneNumbers numbers;
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.next == level.children.size()) {
      stack.pop_back();
      continue;
    }
    const XSI::CRef child = level.children[level.next++];
    out += Indent(stack.size()) + Printable(host::Name(child)) + "  " +
           Describe(child, withNumbers, numbers) + "\n";
    stack.push_back({host::Children(child), 0});
  }
}

}  // namespace

std::string RenderTree(bool withNumbers) {
  std::string out = host::Name(host::SceneRoot()) + "\n";
  Render(host::SceneRoot(), withNumbers, out);
  return out;
}

}  // namespace orvane::runner
