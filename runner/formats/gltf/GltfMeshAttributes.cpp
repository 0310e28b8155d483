/*
 * Turns a mesh record into one glTF mesh appended to a tinygltf model. The values are first laid
 * out per point as float columns, already moved by the pose; points whose written bytes agree are
 * then joined into vertices, and accessors are written from the kept points alone. Polygons follow
 * as triangle fans whose corners go through the point-to-vertex map. The columns must be complete
 * before the joining, which compares them, and the joining must be done before any accessor or
 * index is written, since both depend on its result.
 */
#include "runner/formats/gltf/GltfMeshAttributes.h"

#include <cmath>
#include <cstring>
#include <map>
#include <string_view>
#include <unordered_set>

#include "runner/formats/gltf/GltfAccessors.h"
#include "runner/formats/gltf/GltfTangents.h"

namespace orvane::runner {

namespace {

// One column of per-point values as written: components floats per point.
struct Column {
  std::string attribute;  // "POSITION", "TEXCOORD_0"...; empty for a morph target's
  size_t components = 0;
  std::vector<float> values;
  bool bounds = false;  // positions: min and max in the accessor
};

// A vector without a usable length (zero, infinite or NaN) becomes +Z, so what is written still
// has unit length: (0, 0, 0) gives (0, 0, 1).
Eigen::Vector3d Unit(const Eigen::Vector3d& v) {
  const double length = v.norm();
  return length > 0.0 && std::isfinite(length) ? Eigen::Vector3d(v / length)
                                               : Eigen::Vector3d::UnitZ();
}

template <typename Vector>
void Append(Column& column, const Vector& v) {
  // Narrowing to float happens here, ahead of the joining, so points that differ only beyond
  // float32 precision end up as one vertex.
  for (int k = 0; k < v.size(); ++k) column.values.push_back(static_cast<float>(v[k]));
}

// Serves a single Write: columns_ and kept_ are only appended to, so a second call on the same
// writer would repeat them. The model, mesh and influences are held by reference or pointer and
// must outlive it.
class MeshWriter {
 public:
  MeshWriter(tinygltf::Model& model, const MeshRecord& mesh, const PointInfluences* influences,
             const PoseValue& pose)
      : model_(model), mesh_(mesh), influences_(influences), pose_(pose) {}

  int Write(const std::string& name, const std::vector<MaterialRecord>& materialRecords) {
    const size_t materials = materialRecords.size();
    const long tangentUvs = UvSetNeedingTangents(mesh_, materialRecords);
    // A negative set number means that no tangents are needed. This has to run before MakeColumns,
    // which reads madeTangents_ for the TANGENT column.
    if (tangentUvs >= 0) madeTangents_ = TangentsFromUvs(mesh_, static_cast<size_t>(tangentUvs));
    MakeColumns();
    JoinPoints();
    tinygltf::Mesh out;
    out.name = name;
    std::map<std::string, int> attributes;
    for (const Column& column : columns_) {
      if (!column.attribute.empty()) attributes[column.attribute] = Accessor(column);
    }
    if (influences_) {
      // Each set of four becomes its own JOINTS_s and WEIGHTS_s pair, gathered in vertex order.
      // With two sets, set 1 of point 3 starts at (3 * 2 + 1) * 4 = 28.
      for (size_t s = 0; s < influences_->sets; ++s) {
        std::vector<uint16_t> joints;
        std::vector<float> weights;
        for (size_t p : kept_) {
          const size_t at = (p * influences_->sets + s) * 4;
          joints.insert(joints.end(), influences_->joints.begin() + at,
                        influences_->joints.begin() + at + 4);
          weights.insert(weights.end(), influences_->weights.begin() + at,
                         influences_->weights.begin() + at + 4);
        }
        attributes["JOINTS_" + std::to_string(s)] =
            AddAccessor(model_, joints, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_TYPE_VEC4,
                        4, TINYGLTF_TARGET_ARRAY_BUFFER);
        attributes["WEIGHTS_" + std::to_string(s)] =
            AddAccessor(model_, weights, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC4, 4,
                        TINYGLTF_TARGET_ARRAY_BUFFER);
      }
    }
    std::vector<std::map<std::string, int>> targets(targetColumns_.size());
    for (size_t t = 0; t < targetColumns_.size(); ++t) {
      for (const Column& column : targetColumns_[t])
        targets[t][column.attribute] = Accessor(column);
    }
    std::vector<tinygltf::Value> targetNames;
    for (const MorphTargetRecord& target : mesh_.attributes.morphTargets) {
      // MakeColumns stops at the first morph target of a wrong count, so there may be fewer column
      // sets than records. Names and weights stop at the same number: if the second of three
      // targets is bad, one target, one weight and one name are written.
      if (targets.size() == out.weights.size()) break;
      out.weights.push_back(target.weight);
      targetNames.emplace_back(target.name);
    }
    if (!targetNames.empty()) {
      tinygltf::Value::Object extras;
      extras["targetNames"] = tinygltf::Value(targetNames);
      out.extras = tinygltf::Value(extras);
    }
    // One primitive per material, in the order of the polygons.
    const std::vector<long>& faceMaterials = mesh_.attributes.faceMaterials;
    std::vector<long> groupMaterial;
    std::vector<std::vector<uint32_t>> groupIndices;
    std::map<long, size_t> group;
    for (size_t f = 0; f < mesh_.polygons.size(); ++f) {
      long material = faceMaterials.size() == mesh_.polygons.size() ? faceMaterials[f] : -1;
      // Faces whose material is not in the list, or all faces when the material list does not
      // match the polygons, share group -1, which is glTF's "no material".
      if (material < 0 || static_cast<size_t>(material) >= materials) material = -1;
      // A material gets the next group number when it is first met. Faces of materials 2, 0, 2
      // give groupMaterial {2, 0}, and the third face goes back to group 0.
      auto [it, added] = group.emplace(material, groupIndices.size());
      if (added) {
        groupMaterial.push_back(material);
        groupIndices.emplace_back();
      }
      const std::vector<long>& polygon = mesh_.polygons[f];
      std::vector<uint32_t>& indices = groupIndices[it->second];
      // Five corners give (0, 1, 2), (0, 2, 3) and (0, 3, 4); fewer than three give nothing.
      // Testing k + 1 < size rather than k < size - 1 keeps an empty polygon from wrapping the
      // unsigned size.
      for (size_t k = 1; k + 1 < polygon.size(); ++k) {
        indices.insert(indices.end(),
                       {vertexOf_[polygon[0]], vertexOf_[polygon[k]], vertexOf_[polygon[k + 1]]});
      }
    }
    // A mesh without polygons is its points: drawn as triangles, its
    // vertices would be read three by three as faces it never had.
    const bool pointsOnly = groupIndices.empty();
    // One empty group makes the loop below write a single primitive without indices, which draws
    // the vertices in order.
    if (pointsOnly) {
      groupIndices.emplace_back();
      groupMaterial.push_back(-1);
    }
    for (size_t g = 0; g < groupIndices.size(); ++g) {
      tinygltf::Primitive primitive;
      primitive.mode = pointsOnly ? TINYGLTF_MODE_POINTS : TINYGLTF_MODE_TRIANGLES;
      // These are accessor indices, so every primitive refers to the same vertex data and only its
      // indices are its own.
      primitive.attributes = attributes;
      primitive.targets = targets;
      primitive.material = static_cast<int>(groupMaterial[g]);
      if (!groupIndices[g].empty()) {
        primitive.indices =
            AddAccessor(model_, groupIndices[g], TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT,
                        TINYGLTF_TYPE_SCALAR, 1, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
      }
      out.primitives.push_back(std::move(primitive));
    }
    model_.meshes.push_back(std::move(out));
    return static_cast<int>(model_.meshes.size() - 1);
  }

 private:
  void MakeColumns() {
    const size_t points = mesh_.points.size();
    const MeshAttributesRecord& a = mesh_.attributes;
    const Eigen::Matrix3d linear = pose_.linear();
    // The inverse transpose keeps normals perpendicular under uneven scale. Scaling x by 2 turns
    // the surface direction (1, -1, 0) into (2, -1, 0) and the normal (1, 1, 0) into (0.5, 1, 0),
    // whose dot product is still 0.
    const Eigen::Matrix3d normalMatrix = linear.inverse().transpose();
    Column position{"POSITION", 3, {}, true};
    for (const Eigen::Vector3d& p : mesh_.points) Append(position, pose_ * p);
    columns_.push_back(std::move(position));
    // Only full-length columns are kept, because RowOf and Accessor index each column by point
    // without checking.
    if (a.normals.size() == points) {
      Column normal{"NORMAL", 3, {}, false};
      for (const Eigen::Vector3d& n : a.normals) Append(normal, Unit(normalMatrix * n));
      columns_.push_back(std::move(normal));
    }
    const std::vector<Eigen::Vector4d>& tangents = a.tangents.empty() ? madeTangents_ : a.tangents;
    if (tangents.size() == points) {
      Column tangent{"TANGENT", 4, {}, false};
      for (const Eigen::Vector4d& t : tangents) {
        const Eigen::Vector3d xyz = Unit(linear * t.head<3>());
        // The fourth component is a sign, so it is forced to -1 or 1; zero counts as 1.
        Append(tangent, Eigen::Vector4d(xyz.x(), xyz.y(), xyz.z(), t[3] < 0.0 ? -1.0 : 1.0));
      }
      columns_.push_back(std::move(tangent));
    }
    size_t set = 0;
    for (const UvSetRecord& uvs : a.uvSets) {
      // Stopping instead of skipping keeps TEXCOORD_n equal to set n of the record; the sets after
      // a bad one are left out with it.
      if (uvs.values.size() != points) break;
      Column column{"TEXCOORD_" + std::to_string(set++), 2, {}, false};
      for (const Eigen::Vector2d& uv : uvs.values)
        Append(column, Eigen::Vector2d(uv[0], 1.0 - uv[1]));
      columns_.push_back(std::move(column));
    }
    set = 0;
    for (const ColorSetRecord& colors : a.colorSets) {
      if (colors.values.size() != points) break;
      Column column{"COLOR_" + std::to_string(set++), 4, {}, false};
      for (const Eigen::Vector4d& c : colors.values) Append(column, c);
      columns_.push_back(std::move(column));
    }
    for (const MorphTargetRecord& target : a.morphTargets) {
      if (target.positions.size() != points) break;
      std::vector<Column> columns;
      Column offsets{"POSITION", 3, {}, true};
      // An offset is a difference of two positions, so the pose's translation cancels and only the
      // linear part applies.
      for (const Eigen::Vector3d& d : target.positions) Append(offsets, linear * d);
      columns.push_back(std::move(offsets));
      if (target.normals.size() == points && a.normals.size() == points) {
        Column normals{"NORMAL", 3, {}, false};
        for (size_t p = 0; p < points; ++p) {
          // A viewer adds the offset to the NORMAL column, which holds the unit-length base, so
          // the offset is measured from that same base: base plus offset gives moved exactly, up
          // to rounding.
          const Eigen::Vector3d base = Unit(normalMatrix * a.normals[p]);
          const Eigen::Vector3d moved = normalMatrix * (a.normals[p] + target.normals[p]);
          Append(normals, moved - base);
        }
        columns.push_back(std::move(normals));
      }
      targetColumns_.push_back(std::move(columns));
    }
  }

  // The bytes point p is written with, in every column.
  void RowOf(size_t p, std::string& row) const {
    // Rows are compared as bytes, not as numbers: 0.0 and -0.0 stay apart, while NaNs with the
    // same bits agree.
    row.clear();
    auto add = [&](const Column& c) {
      row.append(reinterpret_cast<const char*>(&c.values[p * c.components]),
                 c.components * sizeof(float));
    };
    for (const Column& c : columns_) add(c);
    for (const std::vector<Column>& target : targetColumns_) {
      for (const Column& c : target) add(c);
    }
    // Influences belong to the row too, or two points at one place that follow different joints
    // would be joined and one would lose its weights.
    if (influences_) {
      const size_t at = p * influences_->sets * 4, n = influences_->sets * 4;
      row.append(reinterpret_cast<const char*>(&influences_->joints[at]), n * sizeof(uint16_t));
      row.append(reinterpret_cast<const char*>(&influences_->weights[at]), n * sizeof(float));
    }
  }

  // Fills vertexOf_ and kept_ by mapping each point to the first point with an equal row. Rows A,
  // B, A, C give vertexOf_ {0, 1, 0, 2} and kept_ {0, 1, 3}.
  void JoinPoints() {
    const size_t points = mesh_.points.size();
    // Every point's row has the same length: one flat buffer holds them.
    std::string rows, row;
    size_t stride = 0;
    for (size_t p = 0; p < points; ++p) {
      RowOf(p, row);
      stride = row.size();
      rows += row;
    }
    // The views point into rows, so they may be taken only once it has stopped growing. The set
    // below stores point numbers and looks up their bytes through these functions, without copying
    // a row.
    auto view = [&](size_t p) { return std::string_view(rows).substr(p * stride, stride); };
    auto hash = [&](size_t p) { return std::hash<std::string_view>()(view(p)); };
    auto equal = [&](size_t a, size_t b) { return view(a) == view(b); };
    std::unordered_set<size_t, decltype(hash), decltype(equal)> seen(points, hash, equal);
    vertexOf_.resize(points);
    for (size_t p = 0; p < points; ++p) {
      // Here vertex numbers must equal point numbers, so equal rows are left unjoined.
      if (!mesh_.attributes.pointsPerCorner) {
        vertexOf_[p] = static_cast<uint32_t>(p);
        kept_.push_back(p);
        continue;
      }
      auto [it, added] = seen.insert(p);
      if (added) {
        vertexOf_[p] = static_cast<uint32_t>(kept_.size());
        kept_.push_back(p);
      } else {
        // The entry found is an earlier point, whose vertex number is already set.
        vertexOf_[p] = vertexOf_[*it];
      }
    }
  }

  // The column's values of the kept points as an accessor.
  int Accessor(const Column& column) {
    std::vector<float> values;
    values.reserve(kept_.size() * column.components);
    // kept_ is in vertex order, so value v of the accessor belongs to vertex v in every attribute
    // and morph target alike.
    for (size_t p : kept_) {
      values.insert(values.end(), column.values.begin() + p * column.components,
                    column.values.begin() + (p + 1) * column.components);
    }
    const int type = column.components == 2   ? TINYGLTF_TYPE_VEC2
                     : column.components == 3 ? TINYGLTF_TYPE_VEC3
                                              : TINYGLTF_TYPE_VEC4;
    const int index = AddAccessor(model_, values, TINYGLTF_COMPONENT_TYPE_FLOAT, type,
                                  column.components, TINYGLTF_TARGET_ARRAY_BUFFER);
    if (column.bounds) {
      tinygltf::Accessor& accessor = model_.accessors[index];
      // The bounds are taken from the float values as stored, so they match the buffer exactly.
      // Values are interleaved, so i % components picks the axis: value 7 of a three-component
      // column is the y of vertex 2.
      accessor.minValues.assign(column.components, INFINITY);
      accessor.maxValues.assign(column.components, -INFINITY);
      for (size_t i = 0; i < values.size(); ++i) {
        double& low = accessor.minValues[i % column.components];
        double& high = accessor.maxValues[i % column.components];
        low = std::min<double>(low, values[i]);
        high = std::max<double>(high, values[i]);
      }
    }
    return index;
  }

  tinygltf::Model& model_;
  const MeshRecord& mesh_;
  // Null for a mesh without influences, which then gets no JOINTS or WEIGHTS.
  const PointInfluences* influences_;
  const PoseValue pose_;
  std::vector<Eigen::Vector4d> madeTangents_;  // for a normal map, where the mesh has none
  std::vector<Column> columns_;
  std::vector<std::vector<Column>> targetColumns_;
  std::vector<uint32_t> vertexOf_;  // per point
  std::vector<size_t> kept_;        // per vertex: the first point written as it
};

}  // namespace

int AddMeshWithAttributes(tinygltf::Model& model, const std::string& name, const MeshRecord& mesh,
                          const PointInfluences* influences, const PoseValue& pointPose,
                          const std::vector<MaterialRecord>& materials) {
  return MeshWriter(model, mesh, influences, pointPose).Write(name, materials);
}

}  // namespace orvane::runner
