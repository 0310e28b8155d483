// The scene format's keys for what the host does not hold: a mesh entry's
// "attributes" and the document's "content" (docs/scene-format.md).
#pragma once

#include <string>

#include "runner/formats/json/JsonText.h"
#include "runner/record/SceneRecord.h"

namespace orvane::runner {

// The "attributes" value of a mesh: only the keys of what it holds.
Json WriteMeshAttributesJson(const MeshAttributesRecord& attributes);

// Reads a mesh's "attributes" value, for a mesh of points points and
// polygons polygons. Throws InputError (where) for an unknown key, a list of
// another length than the points' (the polygons' for "faceMaterials"), a
// number that ReadNumber refuses, or a material index below -1. Linear in
// the value.
MeshAttributesRecord ReadMeshAttributesJson(const Json& value, size_t points, size_t polygons,
                                            const std::string& where);

// Throws InputError (the object, as ObjectWhere(source, name) says it)
// for the first mesh of record whose "faceMaterials" name a material past
// the document's content. Linear in the polygons.
void CheckFaceMaterialsJson(const SceneRecord& record, const std::string& source);

// The document's "content" value: materials, images (their bytes in
// base64), cameras, lights and a glTF source's kept values, only the keys
// of what it holds.
Json WriteContentJson(const SceneContentRecord& content);

// Reads the document's "content" value. Throws InputError (source) for an
// unknown key, a value of the wrong kind, a texture whose image is not
// listed, or an image whose base64 text does not decode. Linear in the
// value.
SceneContentRecord ReadContentJson(const Json& value, const std::string& source);

// True when content holds nothing.
bool EmptyContent(const SceneContentRecord& content);

}  // namespace orvane::runner
