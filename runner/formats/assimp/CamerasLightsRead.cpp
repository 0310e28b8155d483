/*
 * Converts assimp's cameras and lights into content records that follow glTF's conventions.
 * ReadCamerasLights finds each one's object by its name through objectOf, then Offset builds its
 * pose within that node from position, direction and up. Those without an object are only counted,
 * and each count becomes one line in notCarried at the end.
 */
#include "runner/formats/assimp/CamerasLightsRead.h"

#include <assimp/scene.h>

#include <cmath>

#include "runner/common/MessageText.h"
#include "runner/record/SceneRecord.h"

namespace orvane::runner {

namespace {

Eigen::Vector3d Vector(const aiVector3D& v) { return Eigen::Vector3d(v.x, v.y, v.z); }

// The pose that puts glTF's view (-Z forward, +Y up) at position, looking
// along forward with up; identity when they are glTF's own.
Eigen::Affine3d Offset(const aiVector3D& position, const aiVector3D& forward,
                       const aiVector3D& up) {
  Eigen::Affine3d pose = Eigen::Affine3d::Identity();
  const Eigen::Vector3d f = Vector(forward), u = Vector(up);
  // A zero, non-finite or parallel pair of forward and up spans no frame, so the rotation stays
  // identity; the position below is still applied.
  if (f.norm() > 0.0 && f.cross(u).norm() > 0.0 && f.allFinite() && u.allFinite()) {
    const Eigen::Vector3d z = -f.normalized();
    // Removes from up its part along z, so the axes are orthonormal even when up is not square to
    // forward; y cross z then gives a right-handed x.
    const Eigen::Vector3d y = (u - u.dot(z) * z).normalized();
    pose.linear().col(0) = y.cross(z);
    pose.linear().col(1) = y;
    pose.linear().col(2) = z;
  }
  if (Vector(position).allFinite()) pose.translation() = Vector(position);
  // Rounding noise is snapped to the exact identity.
  if (pose.isApprox(Eigen::Affine3d::Identity(), 1e-7)) return Eigen::Affine3d::Identity();
  return pose;
}

}  // namespace

void ReadCamerasLights(const aiScene& scene,
                       const std::function<std::string(const std::string&)>& objectOf,
                       SceneContentRecord& content, std::vector<std::string>& notCarried) {
  size_t lostCameras = 0, lostLights = 0;
  for (unsigned c = 0; c < scene.mNumCameras; ++c) {
    const aiCamera& source = *scene.mCameras[c];
    CameraRecord camera;
    camera.name = source.mName.C_Str();
    camera.object = objectOf(camera.name);
    if (camera.object.empty()) {
      ++lostCameras;
      continue;
    }
    camera.offset = Offset(source.mPosition, source.mLookAt, source.mUp);
    camera.znear = source.mClipPlaneNear > 0.0f ? source.mClipPlaneNear : 0.01;
    const double far = source.mClipPlaneFar;
    camera.perspective = source.mHorizontalFOV > 0.0f;
    camera.aspectRatio = source.mAspect > 0.0f ? source.mAspect : 0.0;
    if (camera.perspective) {
      const double aspect = camera.aspectRatio > 0.0 ? camera.aspectRatio : 1.0;
      // An unstated aspect counts as 1 here but stays 0 in the record. With a horizontal angle of
      // 90 degrees and aspect 2, tan 45 / 2 = 0.5 gives about 53.1 degrees.
      camera.yfov = 2.0 * std::atan(std::tan(source.mHorizontalFOV / 2.0) / aspect);
      camera.zfar = far > camera.znear ? far : 0.0;
    } else {
      camera.xmag = source.mOrthographicWidth > 0.0f ? source.mOrthographicWidth : 1.0;
      camera.ymag = camera.xmag / (camera.aspectRatio > 0.0 ? camera.aspectRatio : 1.0);
      // An orthographic camera needs a far plane beyond the near one, so one is made up when the
      // file's is not.
      camera.zfar = far > camera.znear ? far : camera.znear + 1000.0;
      // Cleared only after ymag has used it: xmag 4 at aspect 2 gives ymag 2.
      camera.aspectRatio = 0.0;
    }
    content.cameras.push_back(camera);
  }
  for (unsigned l = 0; l < scene.mNumLights; ++l) {
    const aiLight& source = *scene.mLights[l];
    LightRecord light;
    light.name = source.mName.C_Str();
    light.object = objectOf(light.name);
    switch (source.mType) {
      case aiLightSource_DIRECTIONAL:
        light.type = "directional";
        break;
      case aiLightSource_POINT:
        light.type = "point";
        break;
      case aiLightSource_SPOT:
        light.type = "spot";
        break;
      default:
        notCarried.push_back("lights: " + Quote(light.name) +
                             " is an ambient or area light, which glTF has not");
        continue;
    }
    if (light.object.empty()) {
      ++lostLights;
      continue;
    }
    const Eigen::Vector3d color(source.mColorDiffuse.r, source.mColorDiffuse.g,
                                source.mColorDiffuse.b);
    // Colour (2, 1, 0) becomes intensity 2 and colour (1, 0.5, 0). Black gets intensity 0 and
    // white, which avoids dividing by zero.
    light.intensity = color.allFinite() ? std::max(color.maxCoeff(), 0.0) : 0.0;
    light.color = light.intensity > 0.0 ? Eigen::Vector3d(color.cwiseMax(0.0) / light.intensity)
                                        : Eigen::Vector3d::Ones();
    if (light.type == "spot") {
      light.outerConeAngle = std::clamp<double>(source.mAngleOuterCone, 1e-6, M_PI / 2);
      // The factor keeps the inner angle strictly below the outer one, as glTF requires, even when
      // the file states them equal.
      light.innerConeAngle =
          std::clamp<double>(source.mAngleInnerCone, 0.0, light.outerConeAngle * (1.0 - 1e-7));
    }
    // Stands in when the light has no up of its own: X replaces Y for a direction close to
    // vertical, where Y would be nearly parallel and Offset could not build a stable frame.
    const aiVector3D up = std::fabs(source.mDirection.y) < 0.9f * source.mDirection.Length()
                              ? aiVector3D(0, 1, 0)
                              : aiVector3D(1, 0, 0);
    light.offset =
        Offset(source.mPosition, source.mDirection, source.mUp.Length() > 0.0f ? source.mUp : up);
    content.lights.push_back(light);
  }
  if (lostCameras) {
    notCarried.push_back("cameras on no node: " + std::to_string(lostCameras));
  }
  if (lostLights) notCarried.push_back("lights on no node: " + std::to_string(lostLights));
}

}  // namespace orvane::runner
