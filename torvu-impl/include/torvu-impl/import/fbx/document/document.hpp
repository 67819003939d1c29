#pragma once

// An FBX file read into its tree of nodes, from the binary encoding (version 7100 and later)
// or the ASCII one. Every length a binary record announces is checked against the data, and
// a broken record, an unbalanced ASCII brace or text that is not UTF-8 is an `FbxError`.
#include <expected>
#include <span>
#include <string_view>

#include "torvu-core/pool/pool.hpp"
#include "torvu-core/types.hpp"
#include "torvu-impl/import/fbx/document/error.hpp"
#include "torvu-impl/import/fbx/document/node.hpp"

namespace torvu::fbx {

inline constexpr std::string_view kBinaryMagic = "Kaydara FBX Binary";
inline constexpr usize kBinaryHeaderSize = 27;
inline constexpr i32 kMinBinaryVersion = 7100;
// From this version on, record offsets and counts are 64-bit.
inline constexpr i32 kWideRecordVersion = 7500;
// Nesting of binary records.
inline constexpr usize kMaxRecordDepth = 128;
// Elements of one binary array attribute.
inline constexpr usize kMaxArrayElements = usize(1) << 24;
// What the nodes and attributes of one document may take in memory. Compressed arrays expand
// a thousandfold, so a small file can announce far more; real models stay well below.
inline constexpr usize kMaxDecodedBytes = usize(512) << 20;
inline constexpr std::string_view kRootName = "__ROOT__";
// The child node that holds the elements of an array attribute.
inline constexpr std::string_view kArrayNodeName = "a";

class FbxDocument {
 public:
  Pool<FbxNode> nodes;
  Handle<FbxNode> root;

  // Binary when the data starts with `kBinaryMagic`, ASCII otherwise. A document whose nodes
  // and attributes would take more than `budget` bytes is refused (`Custom`) before they are made.
  static std::expected<FbxDocument, FbxError> read(std::span<const u8> bytes, usize budget = kMaxDecodedBytes);
  static std::expected<FbxDocument, FbxError> read_binary(std::span<const u8> bytes, usize budget = kMaxDecodedBytes);
  static std::expected<FbxDocument, FbxError> read_ascii(std::span<const u8> bytes, usize budget = kMaxDecodedBytes);

  // The first child of `parent` with the given name, or the empty handle.
  Handle<FbxNode> find_child(Handle<FbxNode> parent, std::string_view name) const;

 private:
  FbxDocument();
};

// A reading position in the bytes of a binary FBX file.
struct BinaryReader {
  std::span<const u8> data;
  usize position = 0;
};

// The bytes a document's reading may still spend on nodes and attributes.
class DecodeBudget {
 public:
  explicit DecodeBudget(usize bytes) : limit_(bytes), remaining_(bytes) {}
  // Spends `bytes`, or fails with `Custom` and spends nothing when they do not fit.
  std::expected<void, FbxError> spend(usize bytes);

 private:
  usize limit_;
  usize remaining_;
};

// Reads the record at the reader's position, with its attributes and nested records, into
// `pool`, and leaves the reader at the record's end. The null record that ends a list gives
// the empty handle. `depth` counts the enclosing records.
std::expected<Handle<FbxNode>, FbxError> read_binary_node(BinaryReader& reader, Pool<FbxNode>& pool,
                                                          i32 version, DecodeBudget& budget, usize depth = 0);

}  // namespace torvu::fbx
