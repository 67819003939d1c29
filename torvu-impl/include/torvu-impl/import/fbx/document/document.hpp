#pragma once

// An FBX file read into its tree of nodes, from the binary encoding (version 7100 and later, 64-bit
// record headers from 7500) or the text one. The binary reader never reads past the data, and
// bounds what a file may make it build: nesting, array length and decoded size.
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "torvu-core/task_pool.hpp"
#include "torvu-core/types.hpp"
#include "torvu-impl/import/fbx/document/error.hpp"
#include "torvu-impl/import/fbx/document/node.hpp"
#include "torvu-resource/resource_io.hpp"

namespace torvu::fbx {

inline constexpr std::string_view kBinaryMagic = "Kaydara FBX Binary";
inline constexpr usize kBinaryHeaderSize = 27;
inline constexpr i32 kMinBinaryVersion = 7100;
// From this version on, record headers are 64-bit and null records 25 bytes long.
inline constexpr i32 kWideRecordVersion = 7500;
// Nesting of binary records.
inline constexpr usize kMaxRecordDepth = 128;
// Elements of one binary array.
inline constexpr usize kMaxArrayElements = usize(1) << 24;
// What the nodes and attributes of one document may take in memory. Compressed arrays expand
// a thousandfold, so a small file can announce far more; real models stay well below.
inline constexpr usize kMaxDecodedBytes = usize(512) << 20;
inline constexpr std::string_view kRootName = "__ROOT__";
// The child node that holds the elements of an array.
inline constexpr std::string_view kArrayNodeName = "a";

class FbxDocument {
 public:
  FbxNodeContainer nodes;
  Handle<FbxNode> root;

  // Loads the file through `io` and reads it; a file that cannot be loaded is `FileLoadError`.
  // Its compressed arrays are inflated on `inflate_pool` too, when given.
  static Task<std::expected<FbxDocument, FbxError>> load(std::filesystem::path path, SharedResourceIo io,
                                                         std::shared_ptr<TaskPool> inflate_pool = nullptr);
  // Binary when the data starts with `kBinaryMagic`, text otherwise (also below 18 bytes). A
  // document whose nodes and attributes would take more than `budget` bytes is refused
  // (`Custom`) before they are made. With `inflate_pool`, the pool's threads help inflate the
  // compressed arrays while the calling thread inflates them too: the result (and the first
  // error in file order) is the same, and a caller that is itself a pool thread never waits for
  // a queued helper, so it cannot deadlock.
  static std::expected<FbxDocument, FbxError> read(std::span<const u8> bytes, usize budget = kMaxDecodedBytes,
                                                   TaskPool* inflate_pool = nullptr);
  static std::expected<FbxDocument, FbxError> read_binary(std::span<const u8> bytes,
                                                          usize budget = kMaxDecodedBytes,
                                                          TaskPool* inflate_pool = nullptr);
  static std::expected<FbxDocument, FbxError> read_text(std::span<const u8> bytes,
                                                        usize budget = kMaxDecodedBytes);

  // The first direct child of `parent` with the given name, or the empty handle.
  Handle<FbxNode> find_child(Handle<FbxNode> parent, std::string_view name) const;

 private:
  FbxDocument();
};

// A compressed array of `count` elements of type `code` still to be made and inflated into
// `into`, the attributes of its node `node` (found once the document's nodes stay in place).
struct FbxInflateJob {
  std::span<const u8> stored;
  u8 code = 0;
  u32 count = 0;
  Handle<FbxNode> node;
  FbxAttributes* into = nullptr;
};

// A reading position in the bytes of a binary FBX file; offsets are absolute. With `deferred`,
// compressed arrays are listed there in file order (their budget spent, their storage not yet
// made) instead of being inflated as they are met, with the node they go to.
struct BinaryReader {
  std::span<const u8> data;
  usize position = 0;
  std::vector<FbxInflateJob>* deferred = nullptr;
};

// Makes and inflates every job's array, on the calling thread and, when given, on `pool`'s
// threads, so that a large array is zeroed by the thread that fills it; the error of the first
// job in list order that fails.
std::expected<void, FbxError> inflate_all(std::span<const FbxInflateJob> jobs, TaskPool* pool);

// The bytes a document's reading may still spend on nodes and attributes.
class DecodeBudget {
 public:
  explicit DecodeBudget(usize bytes) : limit_(bytes), remaining_(bytes) {}
  // Spends `bytes`, or fails with `Custom` and spends nothing when they do not fit.
  std::expected<void, FbxError> spend(u64 bytes);

 private:
  usize limit_;
  usize remaining_;
};

// Reads the record at the reader's position, with its properties and nested records, into
// `pool`; reading goes on where the record's content ended. A null record gives the empty
// handle, and so does a record whose nested list ends early with one. `depth` counts the
// enclosing records.
std::expected<Handle<FbxNode>, FbxError> read_binary_node(BinaryReader& reader, FbxNodeContainer& pool,
                                                          i32 version, DecodeBudget& budget, usize depth = 0);

// One scalar value for a type code (the array codes give their element type); any other code is
// `UnknownAttributeType`.
std::expected<FbxAttribute, FbxError> read_attribute(u8 code, BinaryReader& reader);
// A u32 length and that many bytes, cut at the first zero byte; the rest must be UTF-8.
std::expected<std::string, FbxError> read_string(BinaryReader& reader);

}  // namespace torvu::fbx
