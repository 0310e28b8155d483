// CString and CStringArray: the host's wide-character strings.
#pragma once

#include <string>
#include <vector>

namespace XSI {

// A wide-character string. Built from wide literals (L"..."); the narrow form
// GetAsciiString is UTF-8 and lives as long as the string is unchanged.
class CString {
 public:
  CString() = default;
  CString(const wchar_t* text)
      : text_(text ? text : L"") {}  // NOLINT: implicit, as in the host SDK
  explicit CString(std::wstring text) : text_(std::move(text)) {}

  const wchar_t* GetWideString() const { return text_.c_str(); }
  // UTF-8 form of the string.
  const char* GetAsciiString() const;
  unsigned long Length() const { return static_cast<unsigned long>(text_.size()); }
  bool IsEmpty() const { return text_.empty(); }
  wchar_t operator[](unsigned long index) const { return text_[index]; }

  CString& operator+=(const CString& other) {
    text_ += other.text_;
    return *this;
  }
  CString operator+(const CString& other) const { return CString(text_ + other.text_); }
  bool operator==(const CString& other) const { return text_ == other.text_; }
  bool operator!=(const CString& other) const { return text_ != other.text_; }
  bool operator==(const wchar_t* other) const { return text_ == (other ? other : L""); }
  bool operator!=(const wchar_t* other) const { return !(*this == other); }
  bool operator<(const CString& other) const { return text_ < other.text_; }

  const std::wstring& Wide() const { return text_; }

 private:
  std::wstring text_;
  mutable std::string narrow_;
};

class CStringArray {
 public:
  CStringArray() = default;
  explicit CStringArray(long count) : items_(count > 0 ? static_cast<size_t>(count) : 0) {}

  long GetCount() const { return static_cast<long>(items_.size()); }
  CString& operator[](long index) { return items_[static_cast<size_t>(index)]; }
  const CString& operator[](long index) const { return items_[static_cast<size_t>(index)]; }
  void Add(const CString& item) { items_.push_back(item); }
  void Clear() { items_.clear(); }

 private:
  std::vector<CString> items_;
};

}  // namespace XSI
