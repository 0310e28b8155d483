// The test pose that bends every chain, used to compare a scene's deformed
// meshes before and after the split.
#pragma once

namespace orvane::runner {

// The angles by which ApplyTestPose turns each bone about its own Z axis,
// then about its own Y axis (degrees).
inline constexpr double kTestPoseBendDegrees = 25.0;
inline constexpr double kTestPoseTwistDegrees = 10.0;

// Mutes the IK of every chain, then walks the scene's tree parents first and
// turns each bone by the same rotation in its own frame; its children follow
// it. Nothing else is placed: every other object, effectors included, ends
// where the host's kinematics put it (a muted chain's effector is held at
// its last bone's tip). A scene and its split give the same turn to the same
// named bones, whatever chain holds them. Never fails on a valid scene.
void ApplyTestPose();

}  // namespace orvane::runner
