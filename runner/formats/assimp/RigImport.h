// Reading rig files (FBX, glTF 2.0, Collada, DirectX X, MD5 and the other
// formats assimp reads with skins) into a scene record, by the rules of
// docs/rig-import.md.
#pragma once

#include <functional>
#include <string>

#include "runner/formats/rig/RigRules.h"

namespace orvane::runner {

// Reads the rig file at path through assimp, walks it into a raw rig
// (ReadRawRig) and applies the import rules to it (ApplyRigRules, which
// says what the record holds and what it refuses). assimp reads in a child
// process under the import limits (RunImportChild), every file through a
// RigFileSystem (only regular files in the rig's folder and below, each
// within its size), and the child hands the raw rig over: the file is read
// once. Throws InputError "path: <what>" when path is no readable regular
// file, when a file it refers to is refused, when assimp cannot read it,
// crashes, runs out of time or memory on it, or a rule refuses it.
// inChild, when given, may change the raw rig in the child, before it is
// handed over (a reader of the format's own that knows more of it than
// assimp, under the same limits); an InputError it throws refuses the file.
// beforeRead, when given, runs in the child before assimp reads the file
// (a check of the format's own, whose refusal names the fault where
// assimp's would not), and may throw InputError as inChild.
// Costs what the rules cost, and one copy of the raw rig through a pipe.
RigImport ImportRig(const std::string& path, const std::function<void(RawRig&)>& inChild = nullptr,
                    const std::function<void()>& beforeRead = nullptr);

// The same for a file's bytes already in memory, in this process; hint is
// its extension ("fbx", "gltf", ...), source names it in messages. Every
// other file it refers to is opened through a MemoryRigFileSystem that
// holds none: a reference that climbs out of its folder or is absolute is
// refused naming it, any other is missing.
RigImport ImportRigFromMemory(const std::string& bytes, const std::string& hint,
                              const std::string& source);

}  // namespace orvane::runner
