// XSI::MATH: vectors and transformations.
#pragma once

namespace XSI::MATH {

class CVector3 {
 public:
  CVector3() = default;
  CVector3(double x, double y, double z) : x_(x), y_(y), z_(z) {}

  double GetX() const { return x_; }
  double GetY() const { return y_; }
  double GetZ() const { return z_; }
  void Set(double x, double y, double z) {
    x_ = x;
    y_ = y;
    z_ = z;
  }
  bool operator==(const CVector3& o) const { return x_ == o.x_ && y_ == o.y_ && z_ == o.z_; }

 private:
  double x_ = 0.0, y_ = 0.0, z_ = 0.0;
};

// An affine transformation: scale, rotation and translation (and, under a
// non-uniformly scaled parent, the shear that their product gives), held as
// a 4x4 matrix, column-major, that maps local points to the parent's space.
class CTransformation {
 public:
  CTransformation();

  CVector3 GetTranslation() const;
  void SetTranslation(const CVector3& translation);
  void SetTranslationFromValues(double x, double y, double z);

  // The sixteen matrix values, column-major (m[12..14] is the translation).
  const double* GetMatrixValues() const { return m_; }
  void SetMatrixValues(const double* values);

  // this = this * other: other applied first.
  void MulInPlace(const CTransformation& other);

 private:
  double m_[16];
};

}  // namespace XSI::MATH
