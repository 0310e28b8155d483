// CStatus: the result code of every SDK call.
#pragma once

namespace XSI {

class CStatus {
 public:
  // Codes follow the host's HRESULT-like convention: 0 is success,
  // negative values are failures.
  enum Code : int {
    OK = 0,
    False = 1,
    Fail = -2147467259,             // 0x80004005
    InvalidArgument = -2147024809,  // 0x80070057
    AccessDenied = -2147024891,     // 0x80070005
    NotImpl = -2147467263,          // 0x80004001
  };

  CStatus(Code code = OK) : code_(code) {}  // NOLINT: implicit, as in the host SDK

  Code GetCode() const { return code_; }
  bool Succeeded() const { return code_ >= 0; }
  bool operator==(const CStatus& other) const { return code_ == other.code_; }
  bool operator!=(const CStatus& other) const { return code_ != other.code_; }
  bool operator==(Code code) const { return code_ == code; }
  bool operator!=(Code code) const { return code_ != code; }

 private:
  Code code_;
};

}  // namespace XSI
