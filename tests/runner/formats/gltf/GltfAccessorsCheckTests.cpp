// An accessor of a glTF mesh primitive whose type, component type, offset
// or view stride is not what glTF allows there refuses the file when it is
// read, naming the mesh, the primitive and the attribute; a valid stride is
// read.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "runner/cli/CatchLadder.h"
#include "tests/runner/support/ConvertRun.h"
#include "tests/runner/support/GltfRig.h"
#include "tests/runner/support/TestFolder.h"

namespace orvane::runner {
namespace {

namespace fs = std::filesystem;

// Each case takes a fresh rig model, makes one edit in memory, writes it as a .glb and runs the
// converter on that file. The exit code, the error text and the presence of an output file then
// tell whether the edit was refused or read.
TEST(GltfAccessorsCheck, AnAccessorLaidOutAgainstTheFormatRefusesTheFileNamingItsPrimitive) {
  using Accessors = std::function<tinygltf::Accessor&(const char*)>;
  struct Case {
    const char* name;
    std::function<void(tinygltf::Model&, const Accessors&)> change;
    const char* where;  // after "PATH: mesh "Skin", primitive 0, ", nullptr: read
    const char* fault;  // after the accessor's number
  };
  const std::vector<Case> cases = {
      {"position of two components",
       [](tinygltf::Model&, const Accessors& of) { of("POSITION").type = TINYGLTF_TYPE_VEC2; },
       "attribute POSITION: accessor ", " is VEC2 of float; glTF has it VEC3 of float"},
      {"position of bytes",
       [](tinygltf::Model&, const Accessors& of) {
         of("POSITION").componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
       },
       "attribute POSITION: accessor ", " is VEC3 of unsigned byte; glTF has it VEC3 of float"},
      {"joints of floats",
       [](tinygltf::Model&, const Accessors& of) {
         of("JOINTS_0").componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
       },
       "attribute JOINTS_0: accessor ",
       " is VEC4 of float; glTF has it VEC4 of unsigned byte or short"},
      {"weights of shorts not normalized",
       [](tinygltf::Model&, const Accessors& of) {
         // Only the component type changes; the normalized flag stays as the rig set it, and the
         // expected text depends on that, since shorts are allowed here once normalized.
         of("WEIGHTS_0").componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT;
       },
       "attribute WEIGHTS_0: accessor ",
       " is VEC4 of unsigned short; glTF has it VEC4 of float, or of normalized unsigned byte or "
       "short"},
      {"indices of floats",
       [](tinygltf::Model& model, const Accessors&) {
         // Indices are no entry in the attribute map, so the accessor lookup cannot reach them and
         // the primitive's own index is followed instead.
         model.accessors.at(size_t(model.meshes.at(0).primitives.at(0).indices)).componentType =
             TINYGLTF_COMPONENT_TYPE_FLOAT;
       },
       "indices: accessor ",
       " is SCALAR of float; glTF has it SCALAR of unsigned byte, short or int"},
      {"stride below the element",
       [](tinygltf::Model& model, const Accessors& of) {
         // A VEC3 of float takes 3 * 4 = 12 bytes, so at a stride of 8 neighbouring elements would
         // overlap.
         model.bufferViews.at(size_t(of("POSITION").bufferView)).byteStride = 8;
       },
       "attribute POSITION: accessor ",
       " has a byteStride of 8, below the 12 bytes of one element"},
      {"offset off its components",
       [](tinygltf::Model& model, const Accessors& of) {
         // 2 is not a multiple of the 4-byte float. The view grows by 4 bytes to leave room for
         // the shifted last element, so that running past the view's end is not what gets
         // reported.
         of("POSITION").byteOffset = 2;
         model.bufferViews.at(size_t(of("POSITION").bufferView)).byteLength += 4;
       },
       "attribute POSITION: accessor ", " starts at byte"},
      {"stride of the element",
       [](tinygltf::Model& model, const Accessors& of) {
         // 12 is the smallest stride that passes the lower bound. This case stays last: out.glb is
         // not removed between cases, and a refusing case after it could find its output.
         model.bufferViews.at(size_t(of("POSITION").bufferView)).byteStride = 12;
       },
       nullptr, nullptr},
  };
  const fs::path folder = FreshTestFolder("gltf-accessors");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GltfRig rig = GltfRig::Line();
    tinygltf::Model model = rig.Model();
    ASSERT_EQ(model.meshes.size(), 1u);
    model.meshes[0].name = "Skin";
    // The explicit reference return makes edits land in the model written below; without it the
    // lambda would return a copy.
    c.change(model, [&](const char* attribute) -> tinygltf::Accessor& {
      return model.accessors.at(size_t(model.meshes[0].primitives.at(0).attributes.at(attribute)));
    });
    const fs::path in = folder / "rig.glb";
    fs::remove(in);
    ASSERT_TRUE(WriteGltfModel(model, in.string()));
    const std::string out = (folder / "out.glb").string();
    const ConvertRun run = RunConvertOf(in.string(), out);
    if (!c.where) {
      EXPECT_EQ(run.code, kExitOk) << run.errors;
      continue;
    }
    EXPECT_EQ(run.code, kExitInput) << run.errors;
    const std::string where = in.string() + ": mesh \"Skin\", primitive 0, " + c.where;
    // The fault is searched for only after the location, which leaves the accessor's number
    // between them unchecked.
    const size_t at = run.errors.find(where);
    ASSERT_NE(at, std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find(c.fault, at + where.size()), std::string::npos) << run.errors;
    EXPECT_FALSE(fs::exists(out));
  }
}

}  // namespace
}  // namespace orvane::runner
