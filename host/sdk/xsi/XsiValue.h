// CValue, CValueArray and CDoubleArray: the host's variant and value arrays.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "XsiConstants.h"
#include "XsiRef.h"
#include "XsiString.h"

namespace XSI {

class CValue;

class CValueArray {
 public:
  CValueArray() = default;
  explicit CValueArray(long count);

  long GetCount() const { return static_cast<long>(items_.size()); }
  CValue& operator[](long index);
  const CValue& operator[](long index) const;
  void Add(const CValue& item);
  void Resize(long count);
  void Clear() { items_.clear(); }

 private:
  std::vector<CValue> items_;
};

// A handle to an object of the host's scripting object model, as
// CComAPIHandler hands it around inside a CValue.
class CDispatchRef {
 public:
  CDispatchRef() = default;
  bool operator==(const CDispatchRef& other) const {
    return target_ == other.target_ && facet_ == other.facet_;
  }

 private:
  friend struct host::detail::RefAccess;
  CRef target_;
  int facet_ = 0;
};

// A variant: empty, bool, integers, double, CString, CRef, CValueArray,
// CRefArray or an object-model handle. Conversions to a type the value does
// not hold give that type's empty value (0, false, "", an empty CRef).
class CValue {
 public:
  enum DataType {
    siEmpty = 0,
    siBool,
    siInt4,
    siInt8,
    siDouble,
    siString,
    siRef,
    siArray,
    siRefArray,
    siDispatch,
  };

  CValue() = default;
  CValue(bool v) : data_(v) {}                             // NOLINT: implicit, as in the host SDK
  CValue(int v) : data_(static_cast<LONG>(v)) {}           // NOLINT
  CValue(long v) : data_(static_cast<std::int64_t>(v)) {}  // NOLINT
  CValue(long long v) : data_(static_cast<std::int64_t>(v)) {}  // NOLINT
  CValue(double v) : data_(v) {}                                // NOLINT
  CValue(const CString& v) : data_(v) {}                        // NOLINT
  CValue(const wchar_t* v) : data_(CString(v)) {}               // NOLINT
  CValue(const CRef& v) : data_(v) {}                           // NOLINT
  CValue(const CValueArray& v) : data_(v) {}                    // NOLINT
  CValue(const CRefArray& v) : data_(v) {}                      // NOLINT
  CValue(const CDispatchRef& v) : data_(v) {}                   // NOLINT

  DataType GetType() const { return static_cast<DataType>(data_.index()); }
  bool IsEmpty() const { return data_.index() == 0; }

  explicit operator bool() const;
  explicit operator LONG() const;
  explicit operator long() const;
  explicit operator double() const;
  explicit operator CString() const;
  explicit operator CRef() const;
  explicit operator CValueArray() const;
  explicit operator CRefArray() const;
  explicit operator CDispatchRef() const;

  bool operator==(const CValue& other) const;
  bool operator!=(const CValue& other) const { return !(*this == other); }

  // A readable form, for the journal and for messages.
  CString GetAsText() const;

 private:
  std::variant<std::monostate, bool, LONG, std::int64_t, double, CString, CRef, CValueArray,
               CRefArray, CDispatchRef>
      data_;
};

inline CValueArray::CValueArray(long count) : items_(count > 0 ? static_cast<size_t>(count) : 0) {}
inline CValue& CValueArray::operator[](long index) { return items_[static_cast<size_t>(index)]; }
inline const CValue& CValueArray::operator[](long index) const {
  return items_[static_cast<size_t>(index)];
}
inline void CValueArray::Add(const CValue& item) { items_.push_back(item); }
inline void CValueArray::Resize(long count) {
  items_.resize(count > 0 ? static_cast<size_t>(count) : 0);
}

// A growable array of doubles, as envelope weights travel in it.
class CDoubleArray {
 public:
  CDoubleArray() = default;
  explicit CDoubleArray(long count) : items_(count > 0 ? static_cast<size_t>(count) : 0) {}
  CDoubleArray(const double* values, long count)
      : items_(values, values + (count > 0 ? count : 0)) {}

  long GetCount() const { return static_cast<long>(items_.size()); }
  double& operator[](long index) { return items_[static_cast<size_t>(index)]; }
  const double& operator[](long index) const { return items_[static_cast<size_t>(index)]; }
  void Add(double value) { items_.push_back(value); }
  void Resize(long count) { items_.resize(count > 0 ? static_cast<size_t>(count) : 0); }
  void Clear() { items_.clear(); }
  const double* GetArray() const { return items_.data(); }
  double* GetArray() { return items_.data(); }
  bool operator==(const CDoubleArray& other) const { return items_ == other.items_; }

 private:
  std::vector<double> items_;
};

}  // namespace XSI
