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
};
struct StatedFields {
  std::string key;
  double value;
  bool whole;
};
struct RigFields {
  std::string source, format;
  std::vector<RawNode> nodes;
  std::vector<RawMesh> meshes;
  std::vector<RawStatedValue> stated;
};
static_assert(sizeof(RawNode) == sizeof(NodeFields), "hand over the new field of RawNode");
static_assert(sizeof(RawWeight) == sizeof(WeightFields), "hand over the new field of RawWeight");
static_assert(sizeof(RawBone) == sizeof(BoneFields), "hand over the new field of RawBone");
static_assert(sizeof(RawMesh) == sizeof(MeshFields), "hand over the new field of RawMesh");
static_assert(sizeof(RawStatedValue) == sizeof(StatedFields),
              "hand over the new field of RawStatedValue");
static_assert(sizeof(RawRig) == sizeof(RigFields), "hand over the new field of RawRig");

class Writer {
 public:
  template <class T>
  std::enable_if_t<std::is_arithmetic_v<T>> Put(T value) {
    bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
  }
  void Put(const std::string& text) {
    Put<unsigned long long>(text.size());
    bytes_ += text;
  }
  void Put(const PoseValue& pose) {
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 4; ++c) Put(pose.matrix()(r, c));
    }
  }
  void Put(const Eigen::Vector3d& v) {
    for (int i = 0; i < 3; ++i) Put(v[i]);
  }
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
  }
  void Put(const RawStatedValue& v) {
    Put(v.key);
    Put(v.value);
    Put(static_cast<unsigned char>(v.whole));
  }
  std::string Take() { return std::move(bytes_); }

 private:
  std::string bytes_;
};

class Reader {
 public:
  Reader(const std::string& bytes, const std::string& source) : bytes_(bytes), source_(source) {}

  template <class T>
  std::enable_if_t<std::is_arithmetic_v<T>> Get(T& value) {
    Need(sizeof value);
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
  void Get(Eigen::Vector3d& v) {
    for (int i = 0; i < 3; ++i) Get(v[i]);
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
  }
  void Get(RawStatedValue& v) {
    Get(v.key);
    Get(v.value);
    unsigned char whole = 0;
    Get(whole);
    v.whole = whole != 0;
  }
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
  out.Put(raw.nodes);
  out.Put(raw.meshes);
  out.Put(raw.stated);
  return out.Take();
}

RawRig ReadRawRigBytes(const std::string& bytes, const std::string& source) {
  Reader in(bytes, source);
  RawRig raw;
  in.Get(raw.source);
  in.Get(raw.format);
  in.Get(raw.nodes);
  in.Get(raw.meshes);
  in.Get(raw.stated);
  in.End();
  return raw;
}

}  // namespace orvane::runner
