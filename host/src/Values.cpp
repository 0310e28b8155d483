// The SDK's value types: strings, references, variants and transformations.
#include <Eigen/Geometry>
#include <cmath>
#include <sstream>

#include "Scene.h"

namespace XSI {

using host::detail::Current;
using host::detail::Object;
using host::detail::RefAccess;

// The UTF-8 text is kept in narrow_, so the returned pointer outlives the call. It holds until the
// next call on the same string, which rewrites narrow_, or until the string is destroyed; copy the
// text to keep it longer.
const char* CString::GetAsciiString() const {
  narrow_ = host::detail::ToUtf8(text_);
  return narrow_.c_str();
}

// ---------------------------------------------------------------- CRef

bool CRef::IsValid() const {
  const Object* o = Current().Get(id_);
  if (!o) return false;
  if (component_ == 0) return true;
  if (!o->mesh || index_ < 0) return false;
  // Only vertices have an upper bound: on a mesh of 8 points index 7 is valid and 8 is not. Other
  // component classes need just a mesh and an index of 0 or more.
  if (component_ == siVertexID) return static_cast<size_t>(index_) < o->mesh->points.size();
  return true;
}

siClassID CRef::GetClassID() const {
  if (!IsValid()) return siUnknownClassID;
  if (component_ != 0) return static_cast<siClassID>(component_);
  return host::detail::ClassOf(Current().At(id_).kind);
}

CString CRef::GetAsText() const {
  if (!IsValid()) return CString();
  std::wstring name = Current().FullName(id_);
  if (component_ != 0) name += L".pnt[" + std::to_wstring(index_) + L"]";
  return CString(name);
}

// ---------------------------------------------------------------- CRefArray

CStatus CRefArray::Remove(const CRef& item) {
  // Takes out the first equal entry only; duplicates stay. The loop must end here, because erase
  // invalidates the iterator.
  for (auto it = items_.begin(); it != items_.end(); ++it) {
    if (*it == item) {
      items_.erase(it);
      return CStatus::OK;
    }
  }
  return CStatus::Fail;
}

CRefArray CRefArray::Filter(const CString& type, const CStringArray& families,
                            const CString& path) const {
  auto& scene = Current();
  CRefArray out;
  for (const CRef& ref : items_) {
    const Object* o = host::detail::Resolve(ref);
    // References that resolve to no object drop out; the others keep their order and their
    // duplicates.
    if (!o) continue;
    if (!type.IsEmpty() && type.Wide() != host::detail::TypeName(o->kind)) continue;
    if (!host::detail::MatchesFamilies(o->kind, families)) continue;
    if (!path.IsEmpty()) {
      std::wstring full = scene.FullName(o->id);
      const std::wstring& p = path.Wide();
      // The dot after the prefix keeps siblings apart: path "A.B" takes "A.B" and "A.B.C" but not
      // "A.BC".
      bool below = full == p || (full.size() > p.size() && full.compare(0, p.size(), p) == 0 &&
                                 full[p.size()] == L'.');
      if (!below) continue;
    }
    out.Add(ref);
  }
  return out;
}

CRef CRefArray::GetItem(const CString& name) const {
  for (const CRef& ref : items_) {
    const Object* o = host::detail::Resolve(ref);
    // Compares the object's own name, not its full path, and the first match wins.
    if (o && o->name == name.Wide()) return ref;
  }
  return CRef();
}

// ---------------------------------------------------------------- CValue

namespace {
template <typename T>
T Number(const std::variant<std::monostate, bool, LONG, std::int64_t, double, CString, CRef,
                            CValueArray, CRefArray, CDispatchRef>& data) {
  if (auto b = std::get_if<bool>(&data)) return static_cast<T>(*b ? 1 : 0);
  if (auto i = std::get_if<LONG>(&data)) return static_cast<T>(*i);
  if (auto l = std::get_if<std::int64_t>(&data)) return static_cast<T>(*l);
  if (auto d = std::get_if<double>(&data)) {
    // Converting NaN or an infinity to an integer type is undefined in C++, so both become 0 here.
    // As a LONG, 2.9 then gives 2.
    if (!std::isfinite(*d)) return T();
    return static_cast<T>(*d);
  }
  return T();
}
}  // namespace

// Goes through double, so 0.5 is true, where an integer conversion would cut it to 0. NaN is
// false, because Number turns it into 0.
CValue::operator bool() const { return Number<double>(data_) != 0.0; }
CValue::operator LONG() const { return Number<LONG>(data_); }
CValue::operator long() const { return Number<long>(data_); }
CValue::operator double() const {
  // Read directly so that NaN and infinities survive; Number would flatten them to 0.
  if (auto d = std::get_if<double>(&data_)) return *d;
  return Number<double>(data_);
}
CValue::operator CString() const {
  if (auto s = std::get_if<CString>(&data_)) return *s;
  return CString();
}
CValue::operator CRef() const {
  if (auto r = std::get_if<CRef>(&data_)) return *r;
  return CRef();
}
CValue::operator CValueArray() const {
  if (auto a = std::get_if<CValueArray>(&data_)) return *a;
  return CValueArray();
}
CValue::operator CRefArray() const {
  if (auto a = std::get_if<CRefArray>(&data_)) return *a;
  return CRefArray();
}
CValue::operator CDispatchRef() const {
  if (auto d = std::get_if<CDispatchRef>(&data_)) return *d;
  return CDispatchRef();
}

bool CValue::operator==(const CValue& other) const {
  // Types are not converted for a comparison: the LONG 1 and the double 1.0 differ. The test also
  // keeps the std::get calls below from throwing.
  if (data_.index() != other.data_.index()) return false;
  switch (GetType()) {
    case siEmpty:
      return true;
    case siString:
      return std::get<CString>(data_) == std::get<CString>(other.data_);
    case siRef:
      return std::get<CRef>(data_) == std::get<CRef>(other.data_);
    case siDispatch:
      return std::get<CDispatchRef>(data_) == std::get<CDispatchRef>(other.data_);
    case siArray:
    case siRefArray:
      return false;  // arrays compare by identity only, as the host's do
    default:
      return static_cast<double>(*this) == static_cast<double>(other);
  }
}

CString CValue::GetAsText() const {
  std::wostringstream out;
  switch (GetType()) {
    case siEmpty:
      return CString();
    case siBool:
      return CString(std::get<bool>(data_) ? L"true" : L"false");
    case siInt4:
    case siInt8:
      return CString(std::to_wstring(static_cast<long>(*this)));
    case siDouble:
      // Seventeen significant digits let a double be read back exactly; 0.1 prints as
      // 0.10000000000000001.
      out.precision(17);
      out << std::get<double>(data_);
      return CString(out.str());
    case siString:
      return std::get<CString>(data_);
    case siRef:
      return std::get<CRef>(data_).GetAsText();
    default:
      return CString(L"<object>");
  }
}

// ---------------------------------------------------------------- math

namespace MATH {

CTransformation::CTransformation() {
  Eigen::Map<Eigen::Matrix4d> identity(m_);
  identity.setIdentity();
}

// Eigen stores matrices by column, so elements 12 to 14 are the top of the fourth column.
CVector3 CTransformation::GetTranslation() const { return CVector3(m_[12], m_[13], m_[14]); }

void CTransformation::SetTranslation(const CVector3& t) {
  SetTranslationFromValues(t.GetX(), t.GetY(), t.GetZ());
}

void CTransformation::SetTranslationFromValues(double x, double y, double z) {
  m_[12] = x;
  m_[13] = y;
  m_[14] = z;
}

// Reads exactly 16 values, in the same column order as m_.
void CTransformation::SetMatrixValues(const double* values) {
  for (int i = 0; i < 16; ++i) m_[i] = values[i];
}

void CTransformation::MulInPlace(const CTransformation& other) {
  // On column vectors other acts first, then this transformation. The product is finished in its
  // own matrix before m_ is overwritten, so an object may be multiplied by itself.
  Eigen::Matrix4d product =
      Eigen::Map<const Eigen::Matrix4d>(m_) * Eigen::Map<const Eigen::Matrix4d>(other.m_);
  Eigen::Map<Eigen::Matrix4d> out(m_);
  out = product;
}

}  // namespace MATH
}  // namespace XSI
