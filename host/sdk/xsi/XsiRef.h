// CRef and CRefArray: handles to scene objects.
#pragma once

#include <cstdint>
#include <vector>

#include "XsiConstants.h"
#include "XsiStatus.h"
#include "XsiString.h"

namespace host::detail {
struct RefAccess;
}

namespace XSI {

// A handle to a scene object or to one component of a mesh. == is identity;
// a default CRef is empty; a CRef to a deleted object is invalid, never
// dangling.
class CRef {
 public:
  CRef() = default;

  bool operator==(const CRef& other) const {
    return id_ == other.id_ && component_ == other.component_ && index_ == other.index_;
  }
  bool operator!=(const CRef& other) const { return !(*this == other); }

  // True while the object exists.
  bool IsValid() const;
  // The concrete class of the object; siUnknownClassID when invalid.
  siClassID GetClassID() const;
  // The object's full name ("" when invalid).
  CString GetAsText() const;

 private:
  friend struct host::detail::RefAccess;
  std::uint64_t id_ = 0;
  std::int32_t component_ = 0;  // 0 for a whole object, else the component's class
  std::int64_t index_ = -1;     // component index within its mesh
};

class CRefArray {
 public:
  CRefArray() = default;
  explicit CRefArray(long count) : items_(count > 0 ? static_cast<size_t>(count) : 0) {}
  virtual ~CRefArray() = default;
  CRefArray(const CRefArray&) = default;
  CRefArray(CRefArray&&) = default;
  CRefArray& operator=(const CRefArray&) = default;
  CRefArray& operator=(CRefArray&&) = default;

  long GetCount() const { return static_cast<long>(items_.size()); }
  CRef& operator[](long index) { return items_[static_cast<size_t>(index)]; }
  const CRef& operator[](long index) const { return items_[static_cast<size_t>(index)]; }
  void Add(const CRef& item) { items_.push_back(item); }
  // Removes the first entry equal to item; fails when there is none.
  CStatus Remove(const CRef& item);
  void Resize(long count) { items_.resize(count > 0 ? static_cast<size_t>(count) : 0); }
  void Clear() { items_.clear(); }
  CRefArray& operator+=(const CRefArray& other) {
    items_.insert(items_.end(), other.items_.begin(), other.items_.end());
    return *this;
  }

  // The valid entries whose type matches (an empty type matches all), that
  // belong to one of the non-empty families (a list without any matches all)
  // and whose full name is path or lies below it (an empty path matches all).
  // Linear in the count.
  CRefArray Filter(const CString& type, const CStringArray& families, const CString& path) const;

  // The first entry whose name is name; an empty CRef when none is.
  virtual CRef GetItem(const CString& name) const;

 private:
  std::vector<CRef> items_;
};

}  // namespace XSI
