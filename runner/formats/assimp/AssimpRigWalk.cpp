#include "runner/formats/assimp/AssimpRigWalk.h"

#include <assimp/commonMetaData.h>
#include <assimp/scene.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "runner/formats/assimp/AssimpClips.h"
#include "runner/formats/assimp/CamerasLightsRead.h"
#include "runner/formats/assimp/MaterialsRead.h"
#include "runner/formats/assimp/MeshAttributesRead.h"
#include "runner/formats/assimp/NodeMeshJoin.h"

namespace orvane::runner {

namespace {

PoseValue ToPose(const aiMatrix4x4& m) {
  PoseValue pose = PoseValue::Identity();
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) pose.matrix()(r, c) = m[r][c];
  }
  return pose;
}

// assimp's FBX reader marks each node whose only attribute is a null
// ("IsNull" true); a node without mesh, camera or light that holds another
// attribute is, in a skeleton, a LimbNode.
bool FbxNotNull(const aiNode& node) {
  bool isNull = true;
  return node.mNumMeshes == 0 && node.mMetaData && node.mMetaData->Get("IsNull", isNull) && !isNull;
}

void ReadNodes(const aiScene& scene, bool fbx, RawRig& raw) {
  // (node, parent index), children pushed last first so that they come out
  // in their order.
  std::vector<std::pair<const aiNode*, int>> stack{{scene.mRootNode, -1}};
  while (!stack.empty()) {
    const auto [node, parent] = stack.back();
    stack.pop_back();
    const int index = static_cast<int>(raw.nodes.size());
    RawNode n;
    n.name = node->mName.C_Str();
    n.parent = parent;
    n.local = ToPose(node->mTransformation);
    n.meshes.assign(node->mMeshes, node->mMeshes + node->mNumMeshes);
    n.limb = fbx && FbxNotNull(*node);
    raw.nodes.push_back(std::move(n));
    for (unsigned i = node->mNumChildren; i-- > 0;) stack.emplace_back(node->mChildren[i], index);
  }
}

RawMesh ReadMesh(const aiMesh& mesh, const aiScene& scene, std::vector<std::string>& notCarried) {
  RawMesh raw;
  raw.name = mesh.mName.C_Str();
  raw.points.reserve(mesh.mNumVertices);
  for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
    const aiVector3D& p = mesh.mVertices[v];
    raw.points.emplace_back(p.x, p.y, p.z);
  }
  raw.faces.reserve(mesh.mNumFaces);
  for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
    const aiFace& face = mesh.mFaces[f];
    raw.faces.emplace_back(face.mIndices, face.mIndices + face.mNumIndices);
  }
  for (unsigned b = 0; b < mesh.mNumBones; ++b) {
    const aiBone& bone = *mesh.mBones[b];
    RawBone out;
    out.name = bone.mName.C_Str();
    out.offset = ToPose(bone.mOffsetMatrix);
    out.weights.reserve(bone.mNumWeights);
    for (unsigned w = 0; w < bone.mNumWeights; ++w) {
      out.weights.push_back(RawWeight{bone.mWeights[w].mVertexId, bone.mWeights[w].mWeight});
    }
    raw.bones.push_back(std::move(out));
  }
  raw.attributes = ReadMeshAttributes(mesh, raw.name, notCarried);
  raw.attributes.meshName = raw.name;
  if (mesh.mMaterialIndex < scene.mNumMaterials) {
    raw.attributes.faceMaterials.assign(raw.faces.size(), mesh.mMaterialIndex);
  }
  return raw;
}

void ReadStated(const aiScene& scene, RawRig& raw) {
  const aiMetadata* meta = scene.mMetaData;
  if (!meta) return;
  aiString format;
  if (meta->Get(AI_METADATA_SOURCE_FORMAT, format)) raw.format = format.C_Str();
  for (unsigned k = 0; k < meta->mNumProperties; ++k) {
    const aiMetadataEntry& entry = meta->mValues[k];
    if (!entry.mData) continue;
    RawStatedValue value;
    value.key = meta->mKeys[k].C_Str();
    switch (entry.mType) {
      case AI_INT32:
        value.value = *static_cast<const int32_t*>(entry.mData);
        value.whole = true;
        break;
      case AI_FLOAT:
        value.value = *static_cast<const float*>(entry.mData);
        break;
      case AI_DOUBLE:
        value.value = *static_cast<const double*>(entry.mData);
        break;
      default:
        continue;
    }
    raw.stated.push_back(std::move(value));
  }
}

// A camera's or light's node is none of a skeleton's bones.
void UnlimbCamerasLights(RawRig& raw) {
  std::set<std::string> held;
  for (const CameraRecord& camera : raw.content.cameras) held.insert(camera.object);
  for (const LightRecord& light : raw.content.lights) held.insert(light.object);
  for (RawNode& n : raw.nodes) {
    if (held.count(n.name)) n.limb = false;
  }
}

// Materials, images, cameras and lights, and what of the file is not
// carried.
void ReadContent(const aiScene& scene, Assimp::IOSystem* files, const std::string& folder,
                 RawRig& raw) {
  MaterialsReadNotes notes;
  ReadMaterials(scene, files, folder, raw.content, notes);
  raw.missingTextures = std::move(notes.warnings);
  std::set<std::string> nodes;
  for (const RawNode& n : raw.nodes) nodes.insert(n.name);
  auto nodeOf = [&](const std::string& name) { return nodes.count(name) ? name : std::string(); };
  ReadCamerasLights(scene, nodeOf, raw.content, raw.notCarried);
  // Only glTF states a light's unit (candela). An FBX intensity is the
  // writing application's own (Blender's watts, Maya's factor) and Collada
  // has none, so their numbers are written unchanged, and the report says so.
  if (raw.format.find("glTF") == std::string::npos && !raw.content.lights.empty()) {
    raw.notCarried.push_back(
        "light intensity units (the file states none; its numbers are written as candela): " +
        std::to_string(raw.content.lights.size()));
  }
  if (scene.mNumAnimations && raw.format.rfind("glTF", 0) != 0) {
    // assimp 5.2.5 holds no interpolation: the clips come as plain keys. A
    // glTF file's clips are read again with the glTF library.
    raw.notCarried.push_back(
        "the clips' interpolation: every channel is read as LINEAR keys (assimp samples FBX "
        "curves at their keys, Bezier tangents lost)");
  }
  for (std::string& line : notes.notCarried) raw.notCarried.push_back(std::move(line));
  // assimp keeps a glTF file's points as the file has them; its other
  // readers give a point per face corner.
  const bool corners = raw.format.find("glTF") == std::string::npos;
  for (RawMesh& mesh : raw.meshes) mesh.attributes.pointsPerCorner = corners;
  // glTF's vertex colours are linear; FBX and Collada files hold colours
  // as shown (sRGB), which their DCCs convert on reading, and assimp does
  // not.
  const bool srgb = raw.format.rfind("Autodesk FBX", 0) == 0 || raw.format.rfind("Collada", 0) == 0;
  if (srgb) {
    for (RawMesh& mesh : raw.meshes) ColoursFromSrgb(mesh.attributes);
  }
}

}  // namespace

RawRig ReadRawRig(const aiScene& scene, const std::string& source, Assimp::IOSystem* files,
                  const std::string& folder) {
  RawRig raw;
  raw.source = source;
  aiString format;
  const bool fbx = scene.mMetaData && scene.mMetaData->Get(AI_METADATA_SOURCE_FORMAT, format) &&
                   std::string(format.C_Str()).rfind("Autodesk FBX", 0) == 0;
  ReadNodes(scene, fbx, raw);
  raw.meshes.reserve(scene.mNumMeshes);
  for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
    raw.meshes.push_back(ReadMesh(*scene.mMeshes[m], scene, raw.notCarried));
  }
  ReadStated(scene, raw);
  ReadContent(scene, files, folder, raw);
  UnlimbCamerasLights(raw);
  JoinNodeMeshes(raw);
  // assimp names its readers "glTF2 Importer", "Collada Importer", ...
  if (raw.format.rfind("glTF", 0) == 0) raw.meshBind = MeshBindRule::kScene;
  if (raw.format.rfind("Collada", 0) == 0) raw.meshBind = MeshBindRule::kAtJoints;
  // assimp's top node is the file's own node only in a glTF scene with one
  // top node; for several it makes one named "ROOT", and FBX's root and
  // Collada's visual scene are no nodes of the file's tree.
  if (!raw.nodes.empty()) {
    const RawNode& top = raw.nodes[0];
    raw.topMadeByReader =
        raw.format.rfind("glTF", 0) == 0
            ? top.name == "ROOT" && top.meshes.empty() && top.local.matrix().isIdentity(0.0)
            : fbx || raw.format.rfind("Collada", 0) == 0;
  }
  // FBX states its unit in centimetres, and assimp keeps the file's
  // numbers; Collada's unit assimp puts on the top node itself.
  if (raw.format.rfind("Autodesk FBX", 0) == 0) {
    for (const RawStatedValue& v : raw.stated) {
      if (v.key == "UnitScaleFactor" && std::isfinite(v.value) && v.value > 0.0) {
        raw.unitInMetres = v.value / 100.0;
      }
    }
  }
  raw.clips = ReadRawClips(scene);
  return raw;
}

}  // namespace orvane::runner
