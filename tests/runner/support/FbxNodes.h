// A binary FBX file (version 7.x) as its tree of node records, to change a
// test model's records and write it back: each node's name, its
// properties as the file's bytes, and its nested nodes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvane::runner {

struct FbxNode {
  std::string name;
  uint64_t propertyCount = 0;
  std::string properties;  // the property records' bytes, as the file has them
  std::vector<FbxNode> children;
  bool nested = false;  // it has a nested list (which may hold only its end)

  // The first child named name, or nullptr.
  FbxNode* Child(const std::string& childName);
  // Appends a string property, or a 64-bit integer one.
  void AddString(const std::string& value);
  void AddInt64(int64_t value);
};

struct FbxFile {
  std::string header;  // the 27 bytes before the first record
  std::vector<FbxNode> nodes;
  std::string footer;  // what follows the top records' end
};

// Reads bytes, a binary FBX file; fails the test when it is none.
FbxFile ReadFbxNodes(const std::string& bytes);
// The file's bytes, every record's offsets made anew.
std::string WriteFbxNodes(const FbxFile& file);

}  // namespace orvane::runner
