/*
 * Turns the bytes of an FBX file, binary or text, into a tree of nodes that live in one pool and
 * link to each other by handle. Loading fetches the file, the leading bytes pick the binary or the
 * text reader, and both hang what they read under the document's root node. The binary reader
 * walks nested records recursively and only lists compressed arrays on the way; they are inflated
 * together, on helpers if it pays, after the last node is in the pool. One budget per document is
 * charged for nodes, attributes and array data, so declared sizes cannot demand unlimited memory.
 * Failures travel up as std::expected values.
 */
#include "torvu-impl/import/fbx/document/document.hpp"

#include <fmt/format.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "torvu-core/pool_jobs.hpp"
#include "torvu-core/utf8.hpp"

namespace torvu::fbx {

namespace fbx_document_cpp {

// Evaluates the expression once, returns its error from the enclosing function, or else declares
// `var` with the moved-out value. It expands to several statements, so it needs a braced scope and
// a fresh name in that scope.
#define FBX_TRY(var, expr)                                         \
  auto var##_result = (expr);                                      \
  if (!var##_result) return std::unexpected(var##_result.error()); \
  auto var = std::move(*var##_result)

// The view shares the bytes' memory, so it must not outlive them.
std::string_view as_text(std::span<const u8> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Hands out a view into the reader's data and moves past it; on failure the position stays where
// it was.
std::expected<std::span<const u8>, FbxError> take_bytes(BinaryReader& reader, u64 count) {
  // Comparing what is left, rather than adding count to the position, cannot overflow for a huge
  // count. With 10 bytes and position 8, a count of 3 fails because only 2 are left.
  if (reader.position > reader.data.size() || reader.data.size() - reader.position < count) {
    return std::unexpected(FbxError::unexpected_end());
  }
  const auto bytes = reader.data.subspan(reader.position, static_cast<usize>(count));
  reader.position += static_cast<usize>(count);
  return bytes;
}

template <class T>
std::expected<T, FbxError> take(BinaryReader& reader) {
  FBX_TRY(bytes, take_bytes(reader, sizeof(T)));
  T value;
  // Values sit at arbitrary offsets, so they are copied out rather than read through a possibly
  // misaligned pointer.
  std::memcpy(&value, bytes.data(), sizeof(T));
  return value;
}

// Sizes must match the element types of make_array, because read_array copies this many bytes per
// element into that list. The default covers 'd' and 'l'; only the five array codes may be passed.
usize element_size(u8 code) {
  switch (code) {
    case 'b':
      return 1;
    case 'f':
    case 'i':
      return 4;
    default:
      return 8;
  }
}

// Inflates one zlib stream into exactly `out`, stopping when it is full; bytes after that are
// not looked at.
std::expected<void, FbxError> stream_into(std::span<const u8> stored, std::span<u8> out) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK)
    return std::unexpected(FbxError::custom("unable to start the decompressor"));
  stream.next_in = const_cast<Bytef*>(stored.data());
  // Input bytes handed to zlib so far; `filled` counts the output bytes it has produced.
  usize offered = 0;
  usize filled = 0;
  std::expected<void, FbxError> result;
  while (filled < out.size()) {
    // zlib counts in 32 bits: hand both sides over in slices.
    if (stream.avail_in == 0 && offered < stored.size()) {
      const usize slice = std::min<usize>(stored.size() - offered, 1u << 30);
      stream.next_in = const_cast<Bytef*>(stored.data() + offered);
      stream.avail_in = static_cast<uInt>(slice);
      offered += slice;
    }
    const usize room = std::min<usize>(out.size() - filled, 1u << 30);
    stream.next_out = out.data() + filled;
    stream.avail_out = static_cast<uInt>(room);
    const int status = inflate(&stream, Z_NO_FLUSH);
    // avail_out is what zlib left unused of the room, so the difference is what this call wrote.
    filled += room - stream.avail_out;
    // A stream that ends before the output is full leaves the loop here and is reported as an
    // unexpected end below.
    if (status == Z_STREAM_END) break;
    // No progress and no input left means the stream is cut short. Z_BUF_ERROR is not treated as
    // fatal below, so without this exit the loop would never finish.
    if (status == Z_BUF_ERROR && stream.avail_in == 0 && offered == stored.size()) break;
    if (status != Z_OK && status != Z_BUF_ERROR) {
      result = std::unexpected(FbxError::custom(stream.msg != nullptr ? stream.msg : zError(status)));
      break;
    }
  }
  // The loop breaks instead of returning on errors so that zlib's state is released on every path.
  inflateEnd(&stream);
  if (!result) return result;
  if (filled < out.size()) return std::unexpected(FbxError::unexpected_end());
  return {};
}

// The common case, a checked stream of exactly the array's size, inflates whole at twice zlib's
// speed; every other stream (longer, short, broken) goes through zlib, whose streaming result
// and messages are the reader's.
std::expected<void, FbxError> inflate_into(std::span<const u8> stored, std::span<u8> out) {
  // An array without elements succeeds whatever its stored bytes hold.
  if (out.empty()) return {};
  // A decompressor serves one thread at a time and jobs run on several, so each thread keeps its
  // own and reuses it for later arrays. If it cannot be allocated, zlib does the work.
  thread_local const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> whole(
      libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
  // With no pointer for the actual output size, libdeflate succeeds only if the stream fills the
  // output exactly.
  if (whole != nullptr &&
      libdeflate_zlib_decompress(whole.get(), stored.data(), stored.size(), out.data(), out.size(), nullptr) ==
          LIBDEFLATE_SUCCESS) {
    return {};
  }
  // Starts again from the first byte and overwrites whatever the failed attempt left in the
  // output.
  return stream_into(stored, out);
}

// An array of `count` elements of type `code`, zeroed.
FbxAttributes::Array make_array(u8 code, u32 count) {
  switch (code) {
    case 'f':
      return std::vector<f32>(count);
    case 'd':
      return std::vector<f64>(count);
    case 'l':
      return std::vector<i64>(count);
    case 'i':
      return std::vector<i32>(count);
    default:
      return std::vector<u8>(count);
  }
}

// Gives the list's storage as raw bytes, whichever element type it holds. The view is good only
// until the list is resized or destroyed.
std::span<u8> bytes_of(FbxAttributes::Array& array) {
  return std::visit(
      [](auto& list) { return std::span<u8>(reinterpret_cast<u8*>(list.data()), list.size() * sizeof(list[0])); },
      array);
}

// An array: element count, encoding (0 plain, anything else zlib), compressed length, then the
// data. The elements go straight into one typed list.
std::expected<FbxAttributes, FbxError> read_array(BinaryReader& reader, u8 code, DecodeBudget& budget) {
  FBX_TRY(count, take<u32>(reader));
  FBX_TRY(encoding, take<u32>(reader));
  FBX_TRY(compressed_length, take<u32>(reader));
  // Checked before any size is computed or memory is taken from the declared count.
  if (count > kMaxArrayElements) {
    return std::unexpected(FbxError::custom(fmt::format("an array of {} elements is too long", count)));
  }
  // The decoded size follows from the count alone: 1000 elements of 'd' make 8000 bytes. It is
  // charged before the list is allocated, so a small file declaring huge arrays fails here first.
  const usize raw_size = usize(count) * element_size(code);
  if (auto spent = budget.spend(raw_size); !spent) return std::unexpected(spent.error());
  if (encoding == 0) {
    // Plain data is measured by raw_size; the compressed length plays no part. Taking the bytes
    // first means a truncated file fails before the list is made.
    FBX_TRY(raw, take_bytes(reader, raw_size));
    FbxAttributes::Array array = make_array(code, count);
    if (!raw.empty()) std::memcpy(bytes_of(array).data(), raw.data(), raw.size());
    return FbxAttributes(std::move(array));
  }
  FBX_TRY(stored, take_bytes(reader, compressed_length));
  // An array with no elements has nothing to inflate and gets no job. Without a job list the array
  // is inflated on the spot.
  if (reader.deferred != nullptr && count != 0) {
    // Made where it is inflated: zeroing it here would keep the reading thread from the records.
    reader.deferred->push_back(FbxInflateJob{stored, code, count, Handle<FbxNode>(), nullptr});
    // An empty list of the right type holds the place until the job replaces it.
    return FbxAttributes(make_array(code, 0));
  }
  FbxAttributes::Array array = make_array(code, count);
  if (auto inflated = inflate_into(stored, bytes_of(array)); !inflated) return std::unexpected(inflated.error());
  return FbxAttributes(std::move(array));
}

// Makes the job's array, inflates it and puts it into its node.
std::expected<void, FbxError> run_inflate_job(const FbxInflateJob& job) {
  FbxAttributes::Array array = make_array(job.code, job.count);
  if (auto inflated = inflate_into(job.stored, bytes_of(array)); !inflated) return inflated;
  // A job whose node was never made has nowhere to put its array. It is still inflated, so that a
  // broken stream is reported.
  if (job.into != nullptr) *job.into = FbxAttributes(std::move(array));
  return {};
}

// Below this many bytes in all, waking helpers costs more than they save.
constexpr usize kParallelInflateBytes = usize(1) << 20;

// Links both directions: the child knows its parent, and the parent lists the child last, which
// keeps file order. The parent is borrowed after the spawn, so no reference into the pool is held
// while a node is added.
Handle<FbxNode> add_child(FbxNodeContainer& pool, Handle<FbxNode> parent, FbxNode node) {
  node.parent = parent;
  const Handle<FbxNode> handle = pool.spawn(std::move(node));
  pool.borrow_mut(parent).children.push_back(handle);
  return handle;
}

}  // namespace fbx_document_cpp

std::expected<void, FbxError> inflate_all(std::span<const FbxInflateJob> jobs, TaskPool* pool) {
  using namespace fbx_document_cpp;
  // Decoded size, not stored size, is the measure of work for both the threshold and the order.
  const auto size_of = [](const FbxInflateJob& job) { return usize(job.count) * element_size(job.code); };
  usize bytes = 0;
  for (const FbxInflateJob& job : jobs) bytes += size_of(job);
  // A single array cannot be split, so even a large one runs on the calling thread, as does any
  // set below 1,048,576 decoded bytes.
  if (pool == nullptr || pool->thread_count() == 0 || jobs.size() < 2 || bytes < kParallelInflateBytes) {
    for (const FbxInflateJob& job : jobs) {
      if (auto inflated = run_inflate_job(job); !inflated) return inflated;
    }
    return {};
  }
  // Largest first: the longest stream starts at once.
  std::vector<usize> order(jobs.size());
  for (usize i = 0; i < jobs.size(); ++i) order[i] = i;
  // Sorts indices, not jobs: sizes 10, 40 and 20 give the order 1, 2, 0. Job numbers therefore
  // still follow the file.
  std::stable_sort(order.begin(), order.end(), [&](usize a, usize b) { return size_of(jobs[a]) > size_of(jobs[b]); });
  std::vector<std::optional<FbxError>> errors(jobs.size());
  // Each job writes only its own error slot and its own node's attributes, so the jobs need no
  // lock. All of them must be done when this call returns, since the slots are read next.
  run_pool_jobs(pool, jobs.size(), [&](usize claimed) {
    if (auto inflated = run_inflate_job(jobs[order[claimed]]); !inflated) errors[order[claimed]] = std::move(inflated).error();
  });
  // Scanned in file order, so the error returned does not depend on which thread finished first
  // and matches the one the sequential path gives.
  for (std::optional<FbxError>& error : errors) {
    if (error) return std::unexpected(std::move(*error));
  }
  return {};
}

// Compares before subtracting, so the remainder never wraps below zero, and a refused request
// takes nothing from it.
std::expected<void, FbxError> DecodeBudget::spend(u64 bytes) {
  if (bytes > remaining_) {
    return std::unexpected(FbxError::custom(
        fmt::format("the document needs more than the {} bytes an FBX import may decode", limit_)));
  }
  remaining_ -= static_cast<usize>(bytes);
  return {};
}

// The root is spawned with the document and has no parent, which is how read_text recognises the
// top level.
FbxDocument::FbxDocument() {
  FbxNode root_node;
  root_node.name = std::string(kRootName);
  root = nodes.spawn(std::move(root_node));
}

// Searches direct children only and returns the first of that name. An invalid parent and a
// missing child both give the none handle.
Handle<FbxNode> FbxDocument::find_child(Handle<FbxNode> parent, std::string_view name) const {
  const auto node = nodes.try_borrow(parent);
  if (!node) return Handle<FbxNode>();
  for (const Handle<FbxNode> child : (*node)->children) {
    if (nodes.borrow(child).name == name) return child;
  }
  return Handle<FbxNode>();
}

// Reads a length and that many bytes, and moves past all of them even if the text is cut. For the
// 11 bytes of "Cube", 0, 1, "Model" the result is "Cube" and the position advances by 11.
std::expected<std::string, FbxError> read_string(BinaryReader& reader) {
  using namespace fbx_document_cpp;
  FBX_TRY(length, take<u32>(reader));
  FBX_TRY(bytes, take_bytes(reader, length));
  std::string_view text = as_text(bytes);
  // Binary object names carry their class after a zero byte.
  if (const usize zero = text.find('\0'); zero != std::string_view::npos) text = text.substr(0, zero);
  // Only the kept part has to be valid UTF-8; bytes from the zero on are not checked.
  if (!utf8::is_valid(text)) return std::unexpected(FbxError(FbxError::Kind::InvalidString));
  return std::string(text);
}

// Reads one single value. Lower-case codes are accepted as scalars here, while read_binary_node
// treats them as arrays and sends them to read_array instead.
std::expected<FbxAttribute, FbxError> read_attribute(u8 code, BinaryReader& reader) {
  using namespace fbx_document_cpp;
  using V = FbxAttribute::Value;
  switch (code) {
    case 'C':
    case 'b': {
      FBX_TRY(value, take<u8>(reader));
      return FbxAttribute(V(value != 0));
    }
    case 'Y': {
      FBX_TRY(value, take<i16>(reader));
      // Widened to 32 bits, so 'Y' and 'I' values end up in the same alternative.
      return FbxAttribute(V(i32(value)));
    }
    case 'I':
    case 'i': {
      FBX_TRY(value, take<i32>(reader));
      return FbxAttribute(V(value));
    }
    case 'F':
    case 'f': {
      FBX_TRY(value, take<f32>(reader));
      return FbxAttribute(V(value));
    }
    case 'D':
    case 'd': {
      FBX_TRY(value, take<f64>(reader));
      return FbxAttribute(V(value));
    }
    case 'L':
    case 'l': {
      FBX_TRY(value, take<i64>(reader));
      return FbxAttribute(V(value));
    }
    case 'S': {
      FBX_TRY(value, read_string(reader));
      return FbxAttribute(V(std::move(value)));
    }
    case 'R': {
      FBX_TRY(length, take<u32>(reader));
      FBX_TRY(bytes, take_bytes(reader, length));
      // Copied, so the attribute does not depend on the file's bytes staying in memory.
      return FbxAttribute(V(std::vector<u8>(bytes.begin(), bytes.end())));
    }
    default:
      return std::unexpected(FbxError::unknown_attribute_type(code));
  }
}

// Reads one record with everything below it and returns its handle, or the none handle for a null
// record. The caller sets the parent of the returned node.
std::expected<Handle<FbxNode>, FbxError> read_binary_node(BinaryReader& reader, FbxNodeContainer& pool,
                                                          i32 version, DecodeBudget& budget, usize depth) {
  using namespace fbx_document_cpp;
  // Nesting is decided by the file, so the recursion needs a bound to keep the stack from running
  // out.
  if (depth >= kMaxRecordDepth) {
    return std::unexpected(
        FbxError::custom(fmt::format("records are nested deeper than {} levels", kMaxRecordDepth)));
  }
  // Decides whether the three header numbers take 8 or 4 bytes each.
  const bool wide = version >= kWideRecordVersion;
  const auto header_number = [&]() -> std::expected<u64, FbxError> {
    if (wide) return take<u64>(reader);
    FBX_TRY(value, take<u32>(reader));
    return u64(value);
  };
  FBX_TRY(end_offset, header_number());
  // Only the first number of the null record has been consumed, so the position is still inside
  // it. Callers stop reading on a none handle rather than carry on from there.
  if (end_offset == 0) return Handle<FbxNode>();
  FBX_TRY(property_count, header_number());
  // Read only to get past it; property_count governs the loop below.
  FBX_TRY(property_list_length, header_number());
  (void)property_list_length;
  FBX_TRY(name_length, take<u8>(reader));
  FBX_TRY(name_bytes, take_bytes(reader, name_length));
  const std::string_view name = as_text(name_bytes);
  if (!utf8::is_valid(name)) return std::unexpected(FbxError(FbxError::Kind::InvalidString));

  if (auto spent = budget.spend(sizeof(FbxNode) + name.size()); !spent) return std::unexpected(spent.error());
  FbxNode record;
  record.name = std::string(name);
  // Spawned before its properties are read, because array properties become child nodes and need
  // this handle as their parent.
  const Handle<FbxNode> handle = pool.spawn(std::move(record));

  std::vector<FbxAttribute> attributes;
  // Each pass consumes at least one byte, so an oversized count runs into the end of the data
  // instead of looping on.
  for (u64 i = 0; i < property_count; ++i) {
    FBX_TRY(code, take<u8>(reader));
    switch (code) {
      case 'C':
      case 'Y':
      case 'I':
      case 'F':
      case 'D':
      case 'L':
      case 'S':
      case 'R': {
        FBX_TRY(attribute, read_attribute(code, reader));
        const auto* text = std::get_if<std::string>(&attribute.value());
        const auto* raw = std::get_if<std::vector<u8>>(&attribute.value());
        // Text and raw bytes are charged on top of the attribute itself; other values have no
        // extra storage.
        const usize extra = text != nullptr ? text->size() : raw != nullptr ? raw->size() : 0;
        if (auto spent = budget.spend(sizeof(FbxAttribute) + extra); !spent)
          return std::unexpected(spent.error());
        attributes.push_back(std::move(attribute));
        break;
      }
      case 'f':
      case 'd':
      case 'l':
      case 'i':
      case 'b': {
        // The job count before the read shows afterwards whether this array was put off. Plain and
        // empty arrays add no job, and the last job would then belong to another node.
        const usize listed = reader.deferred != nullptr ? reader.deferred->size() : 0;
        FBX_TRY(elements, read_array(reader, code, budget));
        if (auto spent = budget.spend(sizeof(FbxNode)); !spent) return std::unexpected(spent.error());
        FbxNode array;
        array.name = std::string(kArrayNodeName);
        array.attributes = std::move(elements);
        const Handle<FbxNode> child = add_child(pool, handle, std::move(array));
        if (reader.deferred != nullptr && reader.deferred->size() > listed) reader.deferred->back().node = child;
        break;
      }
      default:
        // An unknown code is skipped as one property of one byte.
        break;
    }
  }
  // Collected locally until now, since array properties add nodes to the pool during the loop.
  pool.borrow_mut(handle).attributes = FbxAttributes(std::move(attributes));

  // Both are offsets from the start of the file. A record that is already at its end has no
  // children and no closing null record.
  if (reader.position < end_offset) {
    // The size of an empty header: three numbers and the name length byte, 3 * 8 + 1 or 3 * 4 + 1.
    const u64 null_length = wide ? 25 : 13;
    // Children are read until only the null record's room is left. With a narrow record ending at
    // 200, a child is read at position 150, but at 187 the remaining 13 bytes must be zeros.
    while (reader.position + null_length < end_offset) {
      FBX_TRY(child, read_binary_node(reader, pool, version, budget, depth + 1));
      // A null record before its place ends the whole document.
      if (child.is_none()) return Handle<FbxNode>();
      pool.borrow_mut(child).parent = handle;
      pool.borrow_mut(handle).children.push_back(child);
    }
    FBX_TRY(null_record, take_bytes(reader, null_length));
    for (const u8 byte : null_record) {
      if (byte != 0) return std::unexpected(FbxError(FbxError::Kind::InvalidNullRecord));
    }
  }
  return handle;
}

std::expected<FbxDocument, FbxError> FbxDocument::read_binary(std::span<const u8> bytes, usize budget_bytes,
                                                              TaskPool* inflate_pool) {
  using namespace fbx_document_cpp;
  // The header has to cover the four version bytes at offset 23, which are read right after this
  // check.
  if (bytes.size() < kBinaryHeaderSize) return std::unexpected(FbxError::unexpected_end());
  i32 version;
  std::memcpy(&version, bytes.data() + 23, sizeof(version));
  if (version < kMinBinaryVersion) return std::unexpected(FbxError::unsupported_version(version));
  FbxDocument document;
  // Shared by all records and arrays of the document, so many small items count as much as one
  // large one.
  DecodeBudget budget(budget_bytes);
  // The arrays are inflated together once the records are read.
  std::vector<FbxInflateJob> deferred;
  // The jobs keep views into `bytes`, which must therefore stay alive until inflate_all returns.
  BinaryReader reader{bytes, kBinaryHeaderSize, &deferred};
  std::expected<void, FbxError> records;
  while (reader.position < bytes.size()) {
    auto node = read_binary_node(reader, document.nodes, version, budget);
    if (!node) {
      // Kept rather than returned, so that the arrays listed before the failure are inflated
      // first.
      records = std::unexpected(std::move(node).error());
      break;
    }
    // A null record ends the document; whatever follows it is not read.
    if (node->is_none()) break;
    document.nodes.borrow_mut(*node).parent = document.root;
    document.nodes.borrow_mut(document.root).children.push_back(*node);
  }
  // No node is added from here on: the arrays can be put in place.
  for (FbxInflateJob& job : deferred) {
    if (const auto node = document.nodes.try_borrow_mut(job.node)) job.into = &(*node)->attributes;
  }
  // Every listed array stands before a broken record, so its error is the one met first.
  if (auto inflated = inflate_all(deferred, inflate_pool); !inflated)
    return std::unexpected(inflated.error());
  if (!records) return std::unexpected(std::move(records).error());
  return document;
}

// Works line by line, with the open parent, the current node and an unfinished value carried
// between lines. "P: 1, 2" is stripped to "P:1,2": the colon creates P, the comma stores "1" and
// the end of the line stores "2". Numbers stay text.
std::expected<FbxDocument, FbxError> FbxDocument::read_text(std::span<const u8> bytes, usize budget_bytes) {
  using namespace fbx_document_cpp;
  FbxDocument document;
  DecodeBudget budget(budget_bytes);
  FbxNodeContainer& pool = document.nodes;
  Handle<FbxNode> parent = document.root;
  Handle<FbxNode> current;
  std::string name;
  std::string value;

  // The value buffer becomes a text attribute of the current node.
  const auto store_value = [&]() -> std::expected<void, FbxError> {
    if (!utf8::is_valid(value)) return std::unexpected(FbxError(FbxError::Kind::InvalidString));
    if (auto spent = budget.spend(sizeof(FbxAttribute) + value.size()); !spent)
      return std::unexpected(spent.error());
    const auto node = pool.try_borrow_mut(current);
    if (!node) return std::unexpected(FbxError(FbxError::Kind::InvalidPoolHandle));
    (*node)->attributes.push_back(FbxAttribute::text(std::move(value)));
    // A moved-from string has no specified content, so it is cleared before the next value is
    // gathered.
    value.clear();
    return {};
  };

  const std::string_view text = as_text(bytes);
  std::string line;
  usize start = 0;
  while (start < text.size()) {
    usize end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view raw = text.substr(start, end - start);
    start = end + 1;

    // Quotes protect white space and are dropped; other white space is dropped outside them.
    line.clear();
    // Quoting starts afresh on each line.
    bool quoted = false;
    for (const char c : raw) {
      if (c == '"') {
        quoted = !quoted;
      } else if (quoted || (c != ' ' && c != '\t' && c != '\r' && c != '\f')) {
        line += c;
      }
    }
    if (line.empty() || line.front() == ';') continue;

    name.clear();
    // A line that starts with a number continues the values of the current node.
    bool in_values = line.front() == '-' || (line.front() >= '0' && line.front() <= '9');
    for (usize i = 0; i < line.size(); ++i) {
      const char c = line[i];
      // Only the first colon of a line ends a name; in "T:a:b" the second one belongs to the value
      // "a:b".
      if (c == ':' && !in_values) {
        if (!utf8::is_valid(name)) return std::unexpected(FbxError(FbxError::Kind::InvalidString));
        if (auto spent = budget.spend(sizeof(FbxNode) + name.size()); !spent)
          return std::unexpected(spent.error());
        FbxNode node;
        node.name = std::move(name);
        name.clear();
        current = add_child(pool, parent, std::move(node));
        in_values = true;
      } else if (c == ',') {
        if (auto stored = store_value(); !stored) return std::unexpected(stored.error());
      } else if (c == '{') {
        // "P:5{" stores "5" before P is opened, while "P:{" has no pending value and adds no
        // attribute.
        if (!value.empty()) {
          if (auto stored = store_value(); !stored) return std::unexpected(stored.error());
        }
        // An opening brace before the first node has nothing to open.
        if (!pool.is_valid_handle(current))
          return std::unexpected(FbxError(FbxError::Kind::InvalidPoolHandle));
        parent = current;
      } else if (c == '}') {
        // The root has no parent: a '}' there has no matching '{'.
        const Handle<FbxNode> above = pool.borrow(parent).parent;
        if (above.is_none()) return std::unexpected(FbxError(FbxError::Kind::InvalidPoolHandle));
        parent = above;
      } else if (i + 1 == line.size()) {
        // The last character belongs to the value and also ends it, so "P:12" stores "12". Lines
        // ending in a comma or a brace are settled by the branches above.
        value += c;
        if (auto stored = store_value(); !stored) return std::unexpected(stored.error());
      } else if (in_values) {
        value += c;
      } else {
        name += c;
      }
    }
  }
  return document;
}

std::expected<FbxDocument, FbxError> FbxDocument::read(std::span<const u8> bytes, usize budget,
                                                       TaskPool* inflate_pool) {
  // The size is tested first because taking the leading bytes requires that many to exist. Data
  // without the magic, including shorter data, is read as text.
  if (bytes.size() >= kBinaryMagic.size() &&
      fbx_document_cpp::as_text(bytes.first(kBinaryMagic.size())) == kBinaryMagic) {
    return read_binary(bytes, budget, inflate_pool);
  }
  return read_text(bytes, budget);
}

// Path, loader and pool are taken by value, so the coroutine keeps them alive while it waits for
// the file. A null pool is allowed and leaves the inflating to the thread that parses.
Task<std::expected<FbxDocument, FbxError>> FbxDocument::load(std::filesystem::path path, SharedResourceIo io,
                                                             std::shared_ptr<TaskPool> inflate_pool) {
  auto bytes = co_await io->load_file(path);
  if (!bytes) co_return std::unexpected(FbxError::file_load_error(bytes.error().debug()));
  co_return read(*bytes, kMaxDecodedBytes, inflate_pool.get());
}

}  // namespace torvu::fbx

#undef FBX_TRY
