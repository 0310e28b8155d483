// The file's content beside the rig: materials, images, cameras, lights,
// and what a glTF source keeps that the record has no field for.
#pragma once

#include <string>
#include <vector>

#include "runner/record/CameraLightRecord.h"
#include "runner/record/KeptRecord.h"
#include "runner/record/MaterialRecord.h"

namespace orvane::runner {

struct SceneContentRecord {
  std::vector<MaterialRecord> materials;
  std::vector<ImageRecord> images;
  std::vector<CameraRecord> cameras;
  std::vector<LightRecord> lights;
  GltfKeptRecord gltf;
};

}  // namespace orvane::runner
