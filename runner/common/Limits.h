// The limits the runner puts on what a file may make it spend, each with
// its default; the command line raises or lowers them.
#pragma once

#include <cstddef>

namespace orvane::runner {

struct RunnerLimits {
  // Wall time the import child may take to read a rig file.
  unsigned importSeconds = 300;
  // Memory the import child may take beyond what the runner holds when it
  // starts it (its address space; not applied under AddressSanitizer,
  // which reserves address space of its own).
  size_t importMegabytes = 4096;
  // The size of each file a rig import opens (the rig file, its buffers and
  // images).
  size_t fileMegabytes = 2048;
  // The dense envelope weights of a scene (points times deformers, 8 bytes
  // each), counted for every copy a run holds.
  size_t envelopeMegabytes = 4096;
};

// The limits of this run: the defaults until the command line changes them.
// One per process; not thread-safe to change while a run reads them.
RunnerLimits& Limits();

// How many copies of the dense envelope weights a split run holds at once
// at its peak: the record, the host's scene, the module's snapshot and its
// rebuilt envelope, and the report's captures before and after.
inline constexpr size_t kEnvelopeCopies = 6;

}  // namespace orvane::runner
