/*
 * Turns a raw rig into one flat run of bytes and rebuilds it from them, with no field tags. Writer
 * appends each value to a growing string, and Reader walks the same string with a cursor, so every
 * Put overload needs a Get overload that takes the same fields in the same order and widths. The
 * two functions at the end handle the top record and start the recursion into nodes, meshes,
 * content and clips. Reader checks lengths against the bytes left before it takes them, and a
 * mismatch ends in an input error that names the source.
 */
#include "runner/formats/rig/RawRigBytes.h"

#include <cstring>
#include <type_traits>

#include "runner/common/InputError.h"

namespace orvane::runner {

namespace {

// Every field of the raw rig is written below. These mirrors hold the
// fields handed over: a field added to a raw record changes its size and
// stops the build here, until it is added to the mirror, Put and Get.
struct NodeFields {
  std::string name;
  int parent;
  PoseValue local;
  std::vector<unsigned> meshes;
  bool limb;
};
struct WeightFields {
  unsigned point;
  double weight;
};
struct BoneFields {
  std::string name;
  PoseValue offset;
  std::vector<RawWeight> weights;
};
struct MeshFields {
  std::string name;
  std::vector<Eigen::Vector3d> points;
  std::vector<std::vector<long>> faces;
  std::vector<RawBone> bones;
  std::optional<PoseValue> bindShape;
  MeshAttributesRecord attributes;
};
struct StatedFields {
  std::string key;
  double value;
  bool whole;
};
struct ChannelFields {
  std::string target;
  ClipProperty property;
  ClipInterpolation interpolation;
  std::vector<double> times, values;
};
struct ClipFields {
  std::string name;
  double statedDuration;
  std::vector<ChannelRecord> channels;
  std::vector<std::string> unkeptStates;
  bool tooManyKeys;
};
// The top record has no Put or Get overload: a field added here goes into WriteRawRigBytes and
// ReadRawRigBytes, at the same place in both.
struct RigFields {
  std::string source, format;
  MeshBindRule meshBind;
  std::optional<double> unitInMetres;
  bool topMadeByReader;
  std::vector<RawNode> nodes;
  std::vector<RawMesh> meshes;
  std::vector<RawStatedValue> stated;
  SceneContentRecord content;
  std::vector<std::string> missingTextures, notCarried;
  std::vector<RawClip> clips;
};
// The comparisons are of whole sizes, padding included, so a mirror has to list its members with
// the same types and in the same order as its record. Reordering a mirror alone can change its
// padding and fail the check.
static_assert(sizeof(RawNode) == sizeof(NodeFields), "hand over the new field of RawNode");
static_assert(sizeof(RawWeight) == sizeof(WeightFields), "hand over the new field of RawWeight");
static_assert(sizeof(RawBone) == sizeof(BoneFields), "hand over the new field of RawBone");
static_assert(sizeof(RawMesh) == sizeof(MeshFields), "hand over the new field of RawMesh");
static_assert(sizeof(RawStatedValue) == sizeof(StatedFields),
              "hand over the new field of RawStatedValue");
static_assert(sizeof(ChannelRecord) == sizeof(ChannelFields),
              "hand over the new field of ChannelRecord");
static_assert(sizeof(RawClip) == sizeof(ClipFields), "hand over the new field of RawClip");
static_assert(sizeof(RawRig) == sizeof(RigFields), "hand over the new field of RawRig");

class Writer {
 public:
  // Copies the value's memory as it stands, so writer and reader must agree on byte order and on
  // the width of types such as long. Enums are not arithmetic and need a cast to a fixed type
  // before they come here.
  template <class T>
  std::enable_if_t<std::is_arithmetic_v<T>> Put(T value) {
    bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
  }
  void Put(const std::string& text) {
    // The explicit type fixes the width of the length to what Count reads back. With 8-byte
    // lengths, "abc" takes 8 + 3 = 11 bytes and an empty string takes 8.
    Put<unsigned long long>(text.size());
    bytes_ += text;
  }
  // Only the upper three rows go out, 12 doubles or 96 bytes; Get restores the last row from the
  // identity.
  void Put(const PoseValue& pose) {
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 4; ++c) Put(pose.matrix()(r, c));
    }
  }
  // The size is part of the type, so no count is written: a Vector3d is just 24 bytes.
  template <int N>
  void Put(const Eigen::Matrix<double, N, 1>& v) {
    for (int i = 0; i < N; ++i) Put(v[i]);
  }
  // Nested arrays recurse through this overload, each level with its own count. One face {0, 1, 2}
  // in a list of faces gives the count 1, the count 3, then three longs.
  template <class T>
  void Put(const std::vector<T>& items) {
    Put<unsigned long long>(items.size());
    for (const T& item : items) Put(item);
  }
  void Put(const RawNode& n) {
    Put(n.name);
    Put(n.parent);
    Put(n.local);
    Put(n.meshes);
    Put(n.limb);
  }
  void Put(const RawWeight& w) {
    Put(w.point);
    Put(w.weight);
  }
  void Put(const RawBone& b) {
    Put(b.name);
    Put(b.offset);
    Put(b.weights);
  }
  void Put(const RawMesh& m) {
    Put(m.name);
    Put(m.points);
    Put(m.faces);
    Put(m.bones);
    Put(m.bindShape.has_value());
    // The pose is written even when there is none, as an identity after a false flag, so this part
    // has a constant length and Get must read both parts regardless of the flag.
    Put(m.bindShape.value_or(PoseValue::Identity()));
    Put(m.attributes);
  }
  void Put(const UvSetRecord& u) {
    Put(u.name);
    Put(u.values);
  }
  void Put(const ColorSetRecord& c) {
    Put(c.name);
    Put(c.values);
  }
  void Put(const MorphTargetRecord& t) {
    Put(t.name);
    Put(t.weight);
    Put(t.positions);
    Put(t.normals);
  }
  void Put(const MeshAttributesRecord& a) {
    Put(a.meshName);
    Put(static_cast<unsigned char>(a.pointsPerCorner));
    Put(a.normals);
    Put(a.tangents);
    Put(a.uvSets);
    Put(a.colorSets);
    Put(a.morphTargets);
    Put(a.faceMaterials);
  }
  void Put(const KeptRecord& k) {
    Put(k.extras);
    Put(k.extensions);
  }
  void Put(const NamedKeptRecord& k) {
    Put(k.name);
    Put(k.kept);
  }
  void Put(const KeptSceneRecord& k) {
    Put(k.name);
    Put(k.nodes);
    Put(k.kept);
  }
  void Put(const GltfKeptRecord& k) {
    Put(k.asset);
    Put(k.document);
    Put(k.scene);
    Put(k.nodes);
    Put(k.meshes);
    Put(k.otherScenes);
    Put(k.extensionsUsed);
    Put(k.extensionsRequired);
    Put(k.copyright);
  }
  // Unlike a mesh's bind shape, an absent texture is its flag byte alone, and an absent transform
  // likewise ends the record at its flag. Get has to return at the same two points or every later
  // field shifts.
  void Put(const std::optional<TextureUseRecord>& t) {
    Put(static_cast<unsigned char>(t.has_value()));
    if (!t) return;
    Put(t->image);
    Put(t->uvSet);
    Put(t->sampler.magFilter);
    Put(t->sampler.minFilter);
    Put(t->sampler.wrapS);
    Put(t->sampler.wrapT);
    Put(t->scale);
    Put(static_cast<unsigned char>(t->transform.has_value()));
    if (!t->transform) return;
    Put(t->transform->offset);
    Put(t->transform->rotation);
    Put(t->transform->scale);
    Put(t->transform->uvSet);
  }
  void Put(const MaterialRecord& m) {
    Put(m.name);
    Put(m.baseColor);
    Put(m.metallic);
    Put(m.roughness);
    Put(m.emissive);
    Put(m.alphaMode);
    Put(m.alphaCutoff);
    Put(static_cast<unsigned char>(m.doubleSided));
    // The order of the five textures is part of the layout and is repeated in Get. Pointers keep
    // the list from copying the records.
    for (auto* t : {&m.baseColorTexture, &m.metallicRoughnessTexture, &m.normalTexture,
                    &m.occlusionTexture, &m.emissiveTexture})
      Put(*t);
    Put(m.kept);
  }
  void Put(const ImageRecord& i) {
    Put(i.name);
    Put(i.mimeType);
    Put(i.bytes);
  }
  void Put(const CameraRecord& c) {
    Put(c.object);
    Put(c.name);
    Put(static_cast<unsigned char>(c.perspective));
    for (double v : {c.yfov, c.aspectRatio, c.znear, c.zfar, c.xmag, c.ymag}) Put(v);
    Put(c.offset);
  }
  void Put(const LightRecord& l) {
    Put(l.object);
    Put(l.name);
    Put(l.type);
    Put(l.color);
    for (double v : {l.intensity, l.range, l.innerConeAngle, l.outerConeAngle}) Put(v);
    Put(l.offset);
  }
  void Put(const SceneContentRecord& c) {
    Put(c.materials);
    Put(c.images);
    Put(c.cameras);
    Put(c.lights);
    Put(c.gltf);
  }
  void Put(const RawStatedValue& v) {
    Put(v.key);
    Put(v.value);
    Put(static_cast<unsigned char>(v.whole));
  }
  void Put(const ChannelRecord& c) {
    Put(c.target);
    // Both enums travel as int, and Get checks their range before casting back.
    Put(static_cast<int>(c.property));
    Put(static_cast<int>(c.interpolation));
    Put(c.times);
    Put(c.values);
  }
  void Put(const RawClip& c) {
    Put(c.name);
    Put(c.statedDuration);
    Put(c.channels);
    Put(c.unkeptStates);
    Put(static_cast<unsigned char>(c.tooManyKeys));
  }
  // Moves the buffer out rather than copying it, so it is called once, after the last Put.
  std::string Take() { return std::move(bytes_); }

 private:
  std::string bytes_;
};

// Keeps references to the bytes and the source name, so both must outlive it. The cursor at_ moves
// only after a length check and so never passes the end, which lets Need and Count subtract it
// without wrapping.
class Reader {
 public:
  Reader(const std::string& bytes, const std::string& source) : bytes_(bytes), source_(source) {}

  template <class T>
  std::enable_if_t<std::is_arithmetic_v<T>> Get(T& value) {
    Need(sizeof value);
    // Values are packed without padding, so one may start at an odd position, such as 11 after a
    // three-letter string. memcpy has no alignment requirement, where a cast pointer would.
    std::memcpy(&value, bytes_.data() + at_, sizeof value);
    at_ += sizeof value;
  }
  void Get(std::string& text) {
    const size_t size = Count(1);
    text.assign(bytes_, at_, size);
    at_ += size;
  }
  void Get(PoseValue& pose) {
    pose = PoseValue::Identity();
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 4; ++c) Get(pose.matrix()(r, c));
    }
  }
  template <int N>
  void Get(Eigen::Matrix<double, N, 1>& v) {
    for (int i = 0; i < N; ++i) Get(v[i]);
  }
  // Chosen over the arithmetic template for bool. Copying a byte other than 0 or 1 straight into a
  // bool would be undefined, so the byte is read as a number and compared with 0.
  void Get(bool& value) {
    unsigned char byte = 0;
    Get(byte);
    value = byte != 0;
  }
  template <class T>
  void Get(std::vector<T>& items) {
    // Each item takes at least one byte: a count past the bytes left is
    // refused before anything is allocated for it.
    items.resize(Count(1));
    for (T& item : items) Get(item);
  }
  void Get(RawNode& n) {
    Get(n.name);
    Get(n.parent);
    Get(n.local);
    Get(n.meshes);
    Get(n.limb);
  }
  void Get(RawWeight& w) {
    Get(w.point);
    Get(w.weight);
  }
  void Get(RawBone& b) {
    Get(b.name);
    Get(b.offset);
    Get(b.weights);
  }
  void Get(RawMesh& m) {
    Get(m.name);
    Get(m.points);
    Get(m.faces);
    Get(m.bones);
    bool bindShape = false;
    PoseValue shape = PoseValue::Identity();
    Get(bindShape);
    Get(shape);
    // Without the flag the pose just read is dropped and bindShape stays empty, as it is in a
    // newly made mesh.
    if (bindShape) m.bindShape = shape;
    Get(m.attributes);
  }
  void Get(UvSetRecord& u) {
    Get(u.name);
    Get(u.values);
  }
  void Get(ColorSetRecord& c) {
    Get(c.name);
    Get(c.values);
  }
  void Get(MorphTargetRecord& t) {
    Get(t.name);
    Get(t.weight);
    Get(t.positions);
    Get(t.normals);
  }
  void Get(MeshAttributesRecord& a) {
    Get(a.meshName);
    Get(a.pointsPerCorner);
    Get(a.normals);
    Get(a.tangents);
    Get(a.uvSets);
    Get(a.colorSets);
    Get(a.morphTargets);
    Get(a.faceMaterials);
  }
  void Get(KeptRecord& k) {
    Get(k.extras);
    Get(k.extensions);
  }
  void Get(NamedKeptRecord& k) {
    Get(k.name);
    Get(k.kept);
  }
  void Get(KeptSceneRecord& k) {
    Get(k.name);
    Get(k.nodes);
    Get(k.kept);
  }
  void Get(GltfKeptRecord& k) {
    Get(k.asset);
    Get(k.document);
    Get(k.scene);
    Get(k.nodes);
    Get(k.meshes);
    Get(k.otherScenes);
    Get(k.extensionsUsed);
    Get(k.extensionsRequired);
    Get(k.copyright);
  }
  void Get(std::optional<TextureUseRecord>& t) {
    bool given = false;
    Get(given);
    t.reset();
    if (!given) return;
    // The record has to exist before its fields can be read into it; the same holds for the
    // transform below.
    t.emplace();
    Get(t->image);
    Get(t->uvSet);
    Get(t->sampler.magFilter);
    Get(t->sampler.minFilter);
    Get(t->sampler.wrapS);
    Get(t->sampler.wrapT);
    Get(t->scale);
    bool transformed = false;
    Get(transformed);
    if (!transformed) return;
    t->transform.emplace();
    Get(t->transform->offset);
    Get(t->transform->rotation);
    Get(t->transform->scale);
    Get(t->transform->uvSet);
  }
  void Get(MaterialRecord& m) {
    Get(m.name);
    Get(m.baseColor);
    Get(m.metallic);
    Get(m.roughness);
    Get(m.emissive);
    Get(m.alphaMode);
    Get(m.alphaCutoff);
    Get(m.doubleSided);
    for (auto* t : {&m.baseColorTexture, &m.metallicRoughnessTexture, &m.normalTexture,
                    &m.occlusionTexture, &m.emissiveTexture})
      Get(*t);
    Get(m.kept);
  }
  void Get(ImageRecord& i) {
    Get(i.name);
    Get(i.mimeType);
    Get(i.bytes);
  }
  void Get(CameraRecord& c) {
    Get(c.object);
    Get(c.name);
    Get(c.perspective);
    // Pointers are needed here, since a list of the doubles themselves would hold copies and leave
    // the camera's fields unread.
    for (double* v : {&c.yfov, &c.aspectRatio, &c.znear, &c.zfar, &c.xmag, &c.ymag}) Get(*v);
    Get(c.offset);
  }
  void Get(LightRecord& l) {
    Get(l.object);
    Get(l.name);
    Get(l.type);
    Get(l.color);
    for (double* v : {&l.intensity, &l.range, &l.innerConeAngle, &l.outerConeAngle}) Get(*v);
    Get(l.offset);
  }
  void Get(SceneContentRecord& c) {
    Get(c.materials);
    Get(c.images);
    Get(c.cameras);
    Get(c.lights);
    Get(c.gltf);
  }
  void Get(RawStatedValue& v) {
    Get(v.key);
    Get(v.value);
    unsigned char whole = 0;
    Get(whole);
    v.whole = whole != 0;
  }
  void Get(ChannelRecord& c) {
    Get(c.target);
    int property = 0, interpolation = 0;
    Get(property);
    Get(interpolation);
    // Checked before the casts, so that no value outside 0 to 2 becomes an enum that later code
    // would switch on. A further enumerator needs its bound raised here.
    if (property < 0 || property > 2 || interpolation < 0 || interpolation > 2) Broken();
    c.property = static_cast<ClipProperty>(property);
    c.interpolation = static_cast<ClipInterpolation>(interpolation);
    Get(c.times);
    Get(c.values);
  }
  void Get(RawClip& c) {
    Get(c.name);
    Get(c.statedDuration);
    Get(c.channels);
    Get(c.unkeptStates);
    unsigned char tooMany = 0;
    Get(tooMany);
    c.tooManyKeys = tooMany != 0;
  }
  // Bytes left over mean that the two sides disagree on the layout, even though every single read
  // succeeded.
  void End() const {
    if (at_ != bytes_.size()) Broken();
  }

 private:
  [[noreturn]] void Broken() const {
    Fail(source_, "cannot read the file: the import handed over a damaged rig");
  }
  void Need(size_t size) const {
    if (bytes_.size() - at_ < size) Broken();
  }
  // Reads a length and refuses one that the remaining bytes cannot hold: a count of 1000 with 20
  // bytes left fails, as 1000 > 20 / 1. Dividing the remainder avoids the overflow that
  // multiplying a huge count could cause.
  size_t Count(size_t itemBytes) {
    unsigned long long count = 0;
    Get(count);
    if (count > (bytes_.size() - at_) / itemBytes) Broken();
    return static_cast<size_t>(count);
  }

  const std::string& bytes_;
  const std::string& source_;
  size_t at_ = 0;
};

}  // namespace

std::string WriteRawRigBytes(const RawRig& raw) {
  Writer out;
  out.Put(raw.source);
  out.Put(raw.format);
  out.Put(static_cast<int>(raw.meshBind));
  out.Put(raw.unitInMetres.has_value());
  // The flag before it tells a stated 0.0 from no unit at all, so the filler value carries no
  // meaning.
  out.Put(raw.unitInMetres.value_or(0.0));
  out.Put(raw.topMadeByReader);
  out.Put(raw.nodes);
  out.Put(raw.meshes);
  out.Put(raw.stated);
  out.Put(raw.content);
  out.Put(raw.missingTextures);
  out.Put(raw.notCarried);
  out.Put(raw.clips);
  return out.Take();
}

// Errors name the caller's source, not raw.source, which itself comes from the bytes and may not
// have been read yet.
RawRig ReadRawRigBytes(const std::string& bytes, const std::string& source) {
  Reader in(bytes, source);
  RawRig raw;
  in.Get(raw.source);
  in.Get(raw.format);
  int meshBind = 0;
  in.Get(meshBind);
  // The upper bound relies on kAtJoints having the highest value in the enum; a rule added after
  // it would be refused until this changes.
  if (meshBind < 0 || meshBind > static_cast<int>(MeshBindRule::kAtJoints)) {
    Fail(source, "the imported rig's bytes hold an unknown bind rule");
  }
  raw.meshBind = static_cast<MeshBindRule>(meshBind);
  bool unit = false;
  double metres = 0.0;
  in.Get(unit);
  in.Get(metres);
  if (unit) raw.unitInMetres = metres;
  in.Get(raw.topMadeByReader);
  in.Get(raw.nodes);
  in.Get(raw.meshes);
  in.Get(raw.stated);
  in.Get(raw.content);
  in.Get(raw.missingTextures);
  in.Get(raw.notCarried);
  in.Get(raw.clips);
  // Comes after the last Get, when the cursor must stand exactly at the end.
  in.End();
  return raw;
}

}  // namespace orvane::runner
