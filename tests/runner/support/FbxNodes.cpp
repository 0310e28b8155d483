/*
 * Takes a binary FBX file apart into a tree of records and puts it together again. Properties,
 * header and footer are carried as raw bytes, while end offsets, property counts and lengths are
 * written afresh, so records may grow or be added between ReadFbxNodes and WriteFbxNodes. The
 * header's version sets the width of those numbers in both directions.
 */
#include "tests/runner/support/FbxNodes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace orvane::runner {

namespace {

// The version is the four bytes at offset 23; from 7500 on, a record's three leading numbers take
// 8 bytes each instead of 4.
bool Wide(const std::string& header) {
  uint32_t version = 0;
  std::memcpy(&version, header.data() + 23, 4);
  return version >= 7500;
}

// A narrow number fills the low four bytes and the rest stay zero, which relies on a little-endian
// host, as the file is.
uint64_t Number(const std::string& bytes, size_t at, bool wide) {
  uint64_t value = 0;
  std::memcpy(&value, bytes.data() + at, wide ? 8 : 4);
  return value;
}

void PutNumber(std::string& out, size_t at, uint64_t value, bool wide) {
  std::memcpy(out.data() + at, &value, wide ? 8 : 4);
}

// The records from at to end (or to the null record that ends a list).
std::vector<FbxNode> ReadList(const std::string& bytes, size_t& at, size_t end, bool wide) {
  const size_t w = wide ? 8 : 4;
  std::vector<FbxNode> nodes;
  // The smallest record is three numbers and a name length: 13 bytes, or 25 when wide. An end
  // offset of zero marks the null record, which is stepped over.
  while (at + 3 * w + 1 <= end) {
    const uint64_t nodeEnd = Number(bytes, at, wide);
    if (nodeEnd == 0) {
      at += 3 * w + 1;
      break;
    }
    FbxNode node;
    node.propertyCount = Number(bytes, at + w, wide);
    const uint64_t length = Number(bytes, at + 2 * w, wide);
    const size_t nameLength = static_cast<unsigned char>(bytes[at + 3 * w]);
    node.name = bytes.substr(at + 3 * w + 1, nameLength);
    size_t p = at + 3 * w + 1 + nameLength;
    node.properties = bytes.substr(p, length);
    p += length;
    node.nested = p < nodeEnd;
    if (node.nested) node.children = ReadList(bytes, p, nodeEnd, wide);
    nodes.push_back(std::move(node));
    at = nodeEnd;
  }
  return nodes;
}

void WriteList(const std::vector<FbxNode>& nodes, std::string& out, bool wide, bool nullEnd) {
  const size_t w = wide ? 8 : 4;
  for (const FbxNode& node : nodes) {
    const size_t at = out.size();
    // Room for the three numbers, filled in below once the children are written and the record's
    // end is known.
    out.append(3 * w, '\0');
    out.push_back(static_cast<char>(node.name.size()));
    out += node.name;
    out += node.properties;
    // A nested list that is empty still gets its null record, so that it is read back as nested.
    if (node.nested || !node.children.empty()) WriteList(node.children, out, wide, true);
    // The end counts from the start of the file, which holds because out already begins with the
    // header.
    PutNumber(out, at, out.size(), wide);
    PutNumber(out, at + w, node.propertyCount, wide);
    PutNumber(out, at + 2 * w, node.properties.size(), wide);
  }
  if (nullEnd) out.append(3 * w + 1, '\0');
}

}  // namespace

FbxNode* FbxNode::Child(const std::string& childName) {
  for (FbxNode& c : children) {
    if (c.name == childName) return &c;
  }
  return nullptr;
}

void FbxNode::AddString(const std::string& value) {
  const uint32_t length = static_cast<uint32_t>(value.size());
  properties.push_back('S');
  properties.append(reinterpret_cast<const char*>(&length), 4);
  properties += value;
  ++propertyCount;
}

void FbxNode::AddInt64(int64_t value) {
  properties.push_back('L');
  properties.append(reinterpret_cast<const char*>(&value), 8);
  ++propertyCount;
}

FbxFile ReadFbxNodes(const std::string& bytes) {
  FbxFile file;
  EXPECT_EQ(bytes.compare(0, 20, "Kaydara FBX Binary  "), 0);
  file.header = bytes.substr(0, 27);
  size_t at = 27;
  file.nodes = ReadList(bytes, at, bytes.size(), Wide(file.header));
  file.footer = bytes.substr(at);
  return file;
}

std::string WriteFbxNodes(const FbxFile& file) {
  std::string out = file.header;
  WriteList(file.nodes, out, Wide(file.header), true);
  // The null record ending the top list is read into the footer's place:
  // ReadList stepped over it.
  return out + file.footer;
}

}  // namespace orvane::runner
