/*
 * Builds the text of a small Collada document from a rig and, apart from that text, works out
 * where the rig's skinned points land in a given pose. Both paths start from the rest world
 * matrices of Worlds, in the rig's own frame and unit: Text writes their inverses as the inverse
 * bind matrices, and Skin multiplies by the same inverses. A joint is held by name and looked up
 * among the nodes. Nodes must come parents first, since a child's matrix is built on its parent's.
 */
#include "tests/runner/support/ColladaRig.h"

#include <cstdio>
#include <sstream>

namespace orvane::runner {

namespace {

// Written row by row, as Collada lays out a matrix, whatever order Eigen stores it in. Seventeen
// significant digits bring every finite double back unchanged when read, and with sign, exponent
// and leading space they fit well within the buffer.
std::string Numbers(const Eigen::Affine3d& m) {
  std::string text;
  char n[40];
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      std::snprintf(n, sizeof n, "%s%.17g", text.empty() ? "" : " ", m.matrix()(r, c));
      text += n;
    }
  }
  return text;
}

// The node world matrices in the file's own frame and unit.
std::vector<Eigen::Affine3d> Worlds(const ColladaRig& rig) {
  std::vector<Eigen::Affine3d> world;
  for (const ColladaNode& n : rig.nodes) {
    // Reads the parent's entry from the vector being filled, so a parent has to stand before its
    // children.
    world.push_back(n.parent < 0 ? n.local : world[static_cast<size_t>(n.parent)] * n.local);
  }
  return world;
}

// The first node of that name, or -1. The callers below index with the result directly, so each
// name in joints must be the name of a node.
int IndexOf(const ColladaRig& rig, const std::string& name) {
  for (size_t i = 0; i < rig.nodes.size(); ++i) {
    if (rig.nodes[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

// The asset's frame to metres, Y up.
Eigen::Affine3d ToMetresYUp(const ColladaRig& rig) {
  Eigen::Affine3d m = Eigen::Affine3d::Identity();
  m.scale(rig.metres);
  // Turning by -90 degrees about X takes the up direction (0, 0, 1) to (0, 1, 0), and (0, 1, 0) to
  // (0, 0, -1). The scale is uniform, so its order with the turn does not matter.
  if (rig.zUp) m.rotate(Eigen::AngleAxisd(-M_PI / 2, Eigen::Vector3d::UnitX()));
  return m;
}

}  // namespace

std::string ColladaRig::Text() const {
  const std::vector<Eigen::Affine3d> world = Worlds(*this);
  std::ostringstream t;
  t.precision(17);
  t << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
       "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
    << "<asset><unit name=\"u\" meter=\"" << metres << "\"/><up_axis>" << (zUp ? "Z_UP" : "Y_UP")
    << "</up_axis></asset>\n";
  t << "<library_geometries><geometry id=\"skin-mesh\" name=\"SkinMesh\"><mesh>\n"
       "<source id=\"pos\"><float_array id=\"pos-a\" count=\""
    << 3 * points.size() << "\">";
  for (const Eigen::Vector3d& p : points) t << p.x() << " " << p.y() << " " << p.z() << " ";
  t << "</float_array><technique_common><accessor source=\"#pos-a\" count=\"" << points.size()
    << "\" stride=\"3\"><param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/>"
       "<param name=\"Z\" type=\"float\"/></accessor></technique_common></source>\n"
       "<vertices id=\"verts\"><input semantic=\"POSITION\" source=\"#pos\"/></vertices>\n"
       "<triangles count=\""
    << triangles.size() << "\"><input semantic=\"VERTEX\" source=\"#verts\" offset=\"0\"/><p>";
  // VERTEX is the sole input, at offset 0, so each corner is a single index.
  for (const std::vector<int>& tri : triangles) {
    for (int i : tri) t << i << " ";
  }
  t << "</p></triangles></mesh></geometry></library_geometries>\n";
  // The skin: joints bound where they stand.
  t << "<library_controllers><controller id=\"skin\" name=\"skin\"><skin source=\"#skin-mesh\">"
    << "<bind_shape_matrix>" << Numbers(bindShape) << "</bind_shape_matrix>\n"
    << "<source id=\"joints\"><Name_array id=\"joints-a\" count=\"" << joints.size() << "\">";
  for (const std::string& j : joints) t << j << " ";
  t << "</Name_array><technique_common><accessor source=\"#joints-a\" count=\"" << joints.size()
    << "\" stride=\"1\"><param name=\"JOINT\" type=\"name\"/></accessor></technique_common>"
       "</source>\n<source id=\"binds\"><float_array id=\"binds-a\" count=\""
    << 16 * joints.size() << "\">";
  // The inverse of the joint's world matrix at rest: the two cancel in the unposed rig, which
  // leaves the skin where its bind shape puts it.
  for (const std::string& j : joints) {
    t << Numbers(world[static_cast<size_t>(IndexOf(*this, j))].inverse()) << " ";
  }
  t << "</float_array><technique_common><accessor source=\"#binds-a\" count=\"" << joints.size()
    << "\" stride=\"16\"><param name=\"TRANSFORM\" type=\"float4x4\"/></accessor>"
       "</technique_common></source>\n";
  // One pass fills three lists, because the weights' source is written before the counts and index
  // pairs that refer to it. Each weight gets its own entry, numbered by count: a point with joints
  // 0 and 1 followed by a point with joint 1 gives counts "2 1" and pairs "0 0 1 1 1 2".
  std::ostringstream values, counts, indices;
  values.precision(17);
  size_t count = 0;
  for (const auto& point : weights) {
    counts << point.size() << " ";
    for (const auto& [joint, weight] : point) {
      values << weight << " ";
      indices << joint << " " << count++ << " ";
    }
  }
  t << "<source id=\"weights\"><float_array id=\"weights-a\" count=\"" << count << "\">"
    << values.str() << "</float_array><technique_common><accessor source=\"#weights-a\" count=\""
    << count
    << "\" stride=\"1\"><param name=\"WEIGHT\" type=\"float\"/></accessor></technique_common>"
       "</source>\n<joints><input semantic=\"JOINT\" source=\"#joints\"/>"
       "<input semantic=\"INV_BIND_MATRIX\" source=\"#binds\"/></joints>\n"
       "<vertex_weights count=\""
    << weights.size()
    << "\"><input semantic=\"JOINT\" source=\"#joints\" offset=\"0\"/>"
       "<input semantic=\"WEIGHT\" source=\"#weights\" offset=\"1\"/><vcount>"
    << counts.str() << "</vcount><v>" << indices.str()
    << "</v></vertex_weights></skin></controller></library_controllers>\n";
  // The visual scene, each node closed after its children.
  t << "<library_visual_scenes><visual_scene id=\"Scene\" name=\"Scene\">\n";
  // The nodes whose tags are still open, outermost first. Before a node is written, tags are
  // closed until its parent is on top; a node with parent -1 closes them all. With nodes 1 and 2
  // both under 0, node 1 is closed before 2 is opened. The nodes must therefore come depth first:
  // one whose parent is already closed would end up at the top level.
  std::vector<int> open;
  for (size_t i = 0; i < nodes.size(); ++i) {
    const ColladaNode& n = nodes[i];
    while (!open.empty() && open.back() != n.parent) {
      t << "</node>\n";
      open.pop_back();
    }
    t << "<node id=\"" << n.name << "\" name=\"" << n.name << "\" sid=\"" << n.name << "\" type=\""
      << (n.joint ? "JOINT" : "NODE") << "\"><matrix sid=\"transform\">" << Numbers(n.local)
      << "</matrix>";
    if (static_cast<int>(i) == meshNode) {
      t << "<instance_controller url=\"#skin\"><skeleton>#" << joints.front()
        << "</skeleton></instance_controller>";
    }
    t << "\n";
    open.push_back(static_cast<int>(i));
  }
  for (size_t i = 0; i < open.size(); ++i) t << "</node>\n";
  t << "</visual_scene></library_visual_scenes>\n"
       "<scene><instance_visual_scene url=\"#Scene\"/></scene>\n</COLLADA>\n";
  return t.str();
}

std::vector<Eigen::Vector3d> ColladaRig::Skin(const JointTurns& turns) const {
  const std::vector<Eigen::Affine3d> world = Worlds(*this);
  const Eigen::Affine3d frame = ToMetresYUp(*this);
  // The pose, in metres and Y up as the turns are given.
  std::vector<Eigen::Affine3d> motion(nodes.size(), Eigen::Affine3d::Identity());
  std::vector<Eigen::Affine3d> posed(nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) {
    const int p = nodes[i].parent;
    // Starts from the parent's motion, so that a turn carries everything below the node, turned or
    // not.
    if (p >= 0) motion[i] = motion[static_cast<size_t>(p)];
    auto turn = turns.find(nodes[i].name);
    if (turn != turns.end()) {
      const Eigen::Vector3d c = (frame * world[i]).translation();
      // The node's own turn, about its place at rest, is on the right and acts first; the
      // ancestors' motion then carries the result. With a 90 degree turn about Z at the origin and
      // another at a child at (1, 0, 0), the point (2, 0, 0) goes to (1, 1, 0) and then to (-1, 1,
      // 0).
      motion[i] = motion[i] * Eigen::Translation3d(c) * Eigen::Affine3d(turn->second) *
                  Eigen::Translation3d(-c);
    }
    // The frame is applied before the motion, because the turns and their centres are in metres
    // with Y up.
    posed[i] = motion[i] * frame * world[i];
  }
  const int parent = nodes[static_cast<size_t>(meshNode)].parent;
  const Eigen::Affine3d placed =
      (parent < 0 ? Eigen::Affine3d::Identity() : world[static_cast<size_t>(parent)]) * bindShape;
  std::vector<Eigen::Vector3d> out;
  for (size_t v = 0; v < points.size(); ++v) {
    Eigen::Vector3d sum = Eigen::Vector3d::Zero();
    for (const auto& [joint, weight] : weights[v]) {
      // A weight names its joint by position in joints, which is not the position in nodes.
      const size_t j = static_cast<size_t>(IndexOf(*this, joints[static_cast<size_t>(joint)]));
      // The inverse works in the file's unit and posed brings in the change to metres. The weights
      // are used as given: they must sum to 1 for a point to keep its place at rest, and a point
      // without weights lands on the origin.
      sum += weight * (posed[j] * world[j].inverse() * placed * points[v]);
    }
    out.push_back(sum);
  }
  return out;
}

}  // namespace orvane::runner
