// Cameras and lights of the file, each on an object of the record. A camera
// looks down its object's -Z axis with +Y up, a spot or directional light
// shines down -Z, as glTF has them; a reader whose format looks otherwise
// puts the turn in the object's pose or in offset.
#pragma once

#include <Eigen/Geometry>
#include <string>

namespace orvane::runner {

struct CameraRecord {
  std::string object;  // the full name of the object it is on
  std::string name;
  bool perspective = true;
  double yfov = 0.8, aspectRatio = 0.0;  // radians; aspect 0: the viewport's
  double znear = 0.01, zfar = 0.0;       // zfar 0: infinite (perspective only)
  double xmag = 1.0, ymag = 1.0;         // orthographic only
  // Where the camera stands on its object, when not at the object's pose.
  Eigen::Affine3d offset = Eigen::Affine3d::Identity();
};

struct LightRecord {
  std::string object;
  std::string name;
  std::string type = "point";  // "directional", "point" or "spot"
  Eigen::Vector3d color = Eigen::Vector3d::Ones();
  double intensity = 1.0;
  double range = 0.0;                                                // 0: infinite
  double innerConeAngle = 0.0, outerConeAngle = 0.7853981633974483;  // spot only
  Eigen::Affine3d offset = Eigen::Affine3d::Identity();
};

}  // namespace orvane::runner
