// The test pose that bends every chain, used to compare a scene's deformed
// meshes before and after the split.
#pragma once

namespace orvane::tools {

// The angles by which ApplyTestPose turns each bone about its own Z axis,
// then about its own Y axis (degrees).
inline constexpr double kTestPoseBendDegrees = 25.0;
inline constexpr double kTestPoseTwistDegrees = 10.0;

// Mutes the IK of every chain, then walks the scene's tree parents first:
// each bone turns by the same rotation in its own frame (its children
// follow), each effector moves rigidly with its chain's last bone (as it
// stood relative to it before), so that an effector's children follow the
// bone too. A scene and its split give the same pose to the same named
// bones, whatever chain holds them. Never fails on a valid scene.
void ApplyTestPose();

}  // namespace orvane::tools
