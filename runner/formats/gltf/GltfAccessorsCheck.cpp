/*
 * Holds the accessors that primitives and skins point at against glTF's layout rules and throws on
 * the first that breaks one. The constant rules below say what each use may be: RuleOf picks one
 * by attribute name, while indices and inverse bind matrices have fixed ones. FaultOf compares one
 * accessor with one rule and returns the fault as text, empty for none, so that CheckGltfAccessors
 * can put the mesh, primitive or skin in front of it. The model is only read, and no state is kept
 * between calls.
 */
#include "runner/formats/gltf/GltfAccessorsCheck.h"

#include <initializer_list>

#include "runner/common/InputError.h"
#include "runner/common/MessageText.h"

namespace orvane::runner {

namespace {

constexpr int kByte = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
constexpr int kShort = TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT;
constexpr int kInt = TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
constexpr int kFloat = TINYGLTF_COMPONENT_TYPE_FLOAT;

// What glTF allows an accessor of one use to be.
struct Allowed {
  // The lists do not own their elements. The arrays behind them live as long as the constants
  // below because each constant is initialized in place from braces; an Allowed whose lists were
  // assigned later would be left pointing at dead temporaries.
  std::initializer_list<int> types;
  std::initializer_list<int> components;
  // False means the flag is not looked at, not that normalized integers are refused. Float
  // components pass either way.
  bool normalizedIntegers;  // integer components must be normalized
  const char* said;         // the rule, as the message states it
};

// Serves NORMAL as well as POSITION (see RuleOf), since both have the same layout.
const Allowed kPosition{{TINYGLTF_TYPE_VEC3}, {kFloat}, false, "VEC3 of float"};
const Allowed kTangent{{TINYGLTF_TYPE_VEC4}, {kFloat}, false, "VEC4 of float"};
const Allowed kTexCoord{{TINYGLTF_TYPE_VEC2},
                        {kFloat, kByte, kShort},
                        true,
                        "VEC2 of float, or of normalized unsigned byte or short"};
const Allowed kColor{{TINYGLTF_TYPE_VEC3, TINYGLTF_TYPE_VEC4},
                     {kFloat, kByte, kShort},
                     true,
                     "VEC3 or VEC4 of float, or of normalized unsigned byte or short"};
// Joint numbers index the skin's joints, so they are whole integers and need no normalizing,
// unlike the weights.
const Allowed kJoints{
    {TINYGLTF_TYPE_VEC4}, {kByte, kShort}, false, "VEC4 of unsigned byte or short"};
const Allowed kWeights{{TINYGLTF_TYPE_VEC4},
                       {kFloat, kByte, kShort},
                       true,
                       "VEC4 of float, or of normalized unsigned byte or short"};
const Allowed kIndices{
    {TINYGLTF_TYPE_SCALAR}, {kByte, kShort, kInt}, false, "SCALAR of unsigned byte, short or int"};
const Allowed kMatrices{{TINYGLTF_TYPE_MAT4}, {kFloat}, false, "MAT4 of float"};

// rfind with start position 0 can match only at the front, so the rest of text is not searched.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The rule for a primitive's attribute of that name; nullptr for a name
// glTF does not define.
const Allowed* RuleOf(const std::string& attribute) {
  // These names are compared whole, while the numbered sets match by prefix: TEXCOORD_0 and
  // TEXCOORD_12 share a rule, and what follows the underscore is not checked.
  if (attribute == "POSITION" || attribute == "NORMAL") return &kPosition;
  if (attribute == "TANGENT") return &kTangent;
  if (StartsWith(attribute, "TEXCOORD_")) return &kTexCoord;
  if (StartsWith(attribute, "COLOR_")) return &kColor;
  if (StartsWith(attribute, "JOINTS_")) return &kJoints;
  if (StartsWith(attribute, "WEIGHTS_")) return &kWeights;
  return nullptr;
}

bool Holds(std::initializer_list<int> list, int value) {
  for (int v : list) {
    if (v == value) return true;
  }
  return false;
}

// Spells type codes for FaultOf's message; a code without a name here is shown as its number, so
// the message can still be built.
std::string TypeName(int type) {
  switch (type) {
    case TINYGLTF_TYPE_SCALAR:
      return "SCALAR";
    case TINYGLTF_TYPE_VEC2:
      return "VEC2";
    case TINYGLTF_TYPE_VEC3:
      return "VEC3";
    case TINYGLTF_TYPE_VEC4:
      return "VEC4";
    case TINYGLTF_TYPE_MAT2:
      return "MAT2";
    case TINYGLTF_TYPE_MAT3:
      return "MAT3";
    case TINYGLTF_TYPE_MAT4:
      return "MAT4";
    default:
      return "type " + std::to_string(type);
  }
}

std::string ComponentName(int component) {
  switch (component) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
      return "byte";
    case kByte:
      return "unsigned byte";
    case TINYGLTF_COMPONENT_TYPE_SHORT:
      return "short";
    case kShort:
      return "unsigned short";
    case TINYGLTF_COMPONENT_TYPE_INT:
      return "int";
    case kInt:
      return "unsigned int";
    case kFloat:
      return "float";
    case TINYGLTF_COMPONENT_TYPE_DOUBLE:
      return "double";
    default:
      return "component type " + std::to_string(component);
  }
}

// The fault of accessor index against rule, or "" when there is none (or
// the index names no accessor, which the reader refuses).
std::string FaultOf(const tinygltf::Model& model, int index, const Allowed& rule) {
  // An index of -1, tinygltf's value for "not given", passes here too: primitives without indices
  // and skins without inverse bind matrices need no test at the call.
  if (index < 0 || size_t(index) >= model.accessors.size()) return "";
  const tinygltf::Accessor& a = model.accessors[size_t(index)];
  const std::string what = "accessor " + std::to_string(index);
  // Everything but float counts as an integer here, even double, but no rule lists double, so it
  // is refused by its component type already.
  const bool integer = a.componentType != kFloat;
  if (!Holds(rule.types, a.type) || !Holds(rule.components, a.componentType) ||
      (integer && rule.normalizedIntegers && !a.normalized)) {
    return what + " is " + TypeName(a.type) + " of " + (a.normalized ? "normalized " : "") +
           ComponentName(a.componentType) + "; glTF has it " + rule.said;
  }
  // An accessor without a buffer view has no offset or stride to check; its type was still checked
  // above.
  if (a.bufferView < 0 || size_t(a.bufferView) >= model.bufferViews.size()) return "";
  const tinygltf::BufferView& view = model.bufferViews[size_t(a.bufferView)];
  const int componentSize = tinygltf::GetComponentSizeInBytes(uint32_t(a.componentType));
  const int components = tinygltf::GetNumComponentsInType(uint32_t(a.type));
  // The size helpers return -1 for codes they do not know. Leaving here keeps such a value from
  // becoming a huge size_t divisor or element size below.
  if (componentSize <= 0 || components <= 0) return "";
  // The offset within the view and the start within the buffer must both be multiples. A float
  // accessor at offset 2 of a view at byte 2 starts at byte 4, which is aligned, yet it is refused
  // for the offset of 2.
  if (a.byteOffset % size_t(componentSize) != 0 ||
      (view.byteOffset + a.byteOffset) % size_t(componentSize) != 0) {
    return what + " starts at byte " + std::to_string(view.byteOffset + a.byteOffset) +
           " of its buffer (offset " + std::to_string(a.byteOffset) + " in buffer view " +
           std::to_string(a.bufferView) + "), not a multiple of its component's size " +
           std::to_string(componentSize) + "; glTF aligns accessors to their components";
  }
  // A stride of 0 means tightly packed elements, so only a stated stride is compared. For VEC3 of
  // float an element is 4 * 3 = 12 bytes: a stride of 8 is refused, 12 and 16 pass.
  const size_t element = size_t(componentSize) * size_t(components);
  if (view.byteStride != 0 && view.byteStride < element) {
    return what + "'s buffer view " + std::to_string(a.bufferView) + " has a byteStride of " +
           std::to_string(view.byteStride) + ", below the " + std::to_string(element) +
           " bytes of one element; its elements would overlap";
  }
  return "";
}

// Gives mesh "Body" for a named one and mesh 3 for a nameless one at index 3.
std::string NameOr(const std::string& name, const char* kind, size_t index) {
  return std::string(kind) + " " + (name.empty() ? std::to_string(index) : Quote(name));
}

}  // namespace

void CheckGltfAccessors(const tinygltf::Model& model, const std::string& source) {
  for (size_t m = 0; m < model.meshes.size(); ++m) {
    const tinygltf::Mesh& mesh = model.meshes[m];
    for (size_t p = 0; p < mesh.primitives.size(); ++p) {
      const tinygltf::Primitive& primitive = mesh.primitives[p];
      const std::string where =
          source + ": " + NameOr(mesh.name, "mesh", m) + ", primitive " + std::to_string(p) + ", ";
      // The attributes are a std::map, so they come in name order and a file with several faults
      // is refused for the same one each time.
      for (const auto& [attribute, index] : primitive.attributes) {
        const Allowed* rule = RuleOf(attribute);
        if (!rule) continue;
        const std::string fault = FaultOf(model, index, *rule);
        if (!fault.empty()) throw InputError(where + "attribute " + attribute + ": " + fault);
      }
      const std::string fault = FaultOf(model, primitive.indices, kIndices);
      if (!fault.empty()) throw InputError(where + "indices: " + fault);
    }
  }
  // Skins are reached only when every primitive has passed, so a mesh fault is reported ahead of a
  // skin fault.
  for (size_t s = 0; s < model.skins.size(); ++s) {
    const std::string fault = FaultOf(model, model.skins[s].inverseBindMatrices, kMatrices);
    if (!fault.empty()) {
      throw InputError(source + ": " + NameOr(model.skins[s].name, "skin", s) +
                       ": inverse bind matrices: " + fault);
    }
  }
}

}  // namespace orvane::runner
