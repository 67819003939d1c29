#pragma once

// The object-tree visitor: one `visit(name, value, visitor)` serves saving and loading alike.
// Light on purpose (included by every saved type): the plain values are declared here and
// implemented out of line; containers live in visit_containers.hpp, shared values in
// visit_shared.hpp, paths in visit_path.hpp, byte views in visit_blob.hpp.
#include <concepts>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/fwd.hpp>

#include "torvu-core/types.hpp"
#include "torvu-core/visitor/blackboard.hpp"
#include "torvu-core/visitor/visit_error.hpp"

namespace torvu {

class Uuid;
class Visitor;
struct VisitorNode;

using VisitResult = std::expected<void, VisitError>;

// Returns from the enclosing function with the error when `expr` (a std::expected) failed.
#define TORVU_VISIT_TRY(...)                                                   \
  do {                                                                         \
    if (auto torvu_visit_try_result_ = (__VA_ARGS__); !torvu_visit_try_result_) \
      return std::unexpected(std::move(torvu_visit_try_result_).error());      \
  } while (false)

// Names one node of a visitor's tree. Nodes are never removed, so every live node has
// generation 1; NONE (0:0) names no node.
struct VisitorNodeHandle {
  u32 index = 0;
  u32 generation = 0;

  static constexpr VisitorNodeHandle none() { return {}; }
  constexpr bool is_some() const { return index != 0 || generation != 0; }
  constexpr bool is_none() const { return !is_some(); }
  friend constexpr bool operator==(VisitorNodeHandle, VisitorNodeHandle) = default;
};

enum class VisitorFormat : u8 { Unknown, Binary, Ascii };

// Both readers refuse trees nested deeper than this, so a crafted file cannot exhaust the stack.
inline constexpr usize kMaxObjectTreeDepth = 512;

// Proof that a region is entered: while it lives its region is the visitor's current node;
// its destruction (on every path, errors included) makes the parent current again.
class RegionGuard {
 public:
  RegionGuard(RegionGuard&& other) noexcept : visitor_(std::exchange(other.visitor_, nullptr)) {}
  RegionGuard& operator=(RegionGuard&& other) noexcept;
  RegionGuard(const RegionGuard&) = delete;
  RegionGuard& operator=(const RegionGuard&) = delete;
  ~RegionGuard() { leave(); }

  // The visitor to visit the region's members with.
  Visitor& visitor() const { return *visitor_; }
  Visitor* operator->() const { return visitor_; }
  Visitor& operator*() const { return *visitor_; }

 private:
  friend class Visitor;
  explicit RegionGuard(Visitor& visitor) : visitor_(&visitor) {}
  void leave();

  Visitor* visitor_;
};

// An in-memory tree of named regions holding named, typed fields. A new visitor writes (the
// visits add what the values hold); one loaded from bytes reads (the visits take it back).
class Visitor {
 public:
  // Inheritable properties are written even when unmodified (hot-reload snapshots).
  static constexpr u32 WRITE_INHERITED = 2;

  // A writing visitor whose tree is one empty root node "__ROOT__".
  Visitor();
  ~Visitor();
  Visitor(Visitor&& other) noexcept;
  Visitor& operator=(Visitor&& other) noexcept;
  Visitor(const Visitor&) = delete;
  Visitor& operator=(const Visitor&) = delete;

  bool is_reading() const { return reading_; }
  u32 version() const { return version_; }
  void set_version(u32 version) { version_ = version; }
  u32 flags() const { return flags_; }
  void set_flags(u32 flags) { flags_ = flags; }

  // Reading: the first child of that name becomes current, else RegionDoesNotExist with the
  // full path. Writing: a new child of that name, else RegionAlreadyExists; a region deeper than
  // kMaxObjectTreeDepth is refused, since no reader would load it.
  std::expected<RegionGuard, VisitError> enter_region(std::string_view name);
  // "__ROOT__ > Scene > Graph": the names from the root down to the current node.
  std::string breadcrumbs() const;

  VisitorNode& current_node();
  const VisitorNode& current_node() const;
  VisitorNodeHandle current_node_handle() const { return current_node_; }
  VisitorNodeHandle root_node_handle() const { return root_node_; }
  // A handle that names no node of this tree stops the program.
  VisitorNode& node(VisitorNodeHandle handle);
  const VisitorNode& node(VisitorNodeHandle handle) const;
  bool is_valid_handle(VisitorNodeHandle handle) const;
  usize node_count() const;

  // Stores a node and returns its handle; linking it into the tree is the caller's (the readers).
  VisitorNodeHandle spawn_node(VisitorNode&& node);
  // Makes `handle` the root and the current node (the readers, once the tree is complete).
  void set_root_node(VisitorNodeHandle handle);

  Blackboard& blackboard() { return blackboard_; }
  const Blackboard& blackboard() const { return blackboard_; }

  // Bookkeeping of the shared-value visits: each shared object gets one id per visitor.
  struct SharedRecord {
    std::shared_ptr<void> object;
    const void* type_key = nullptr;  // identifies the object's content type
  };
  u64 next_shared_id() const { return next_shared_id_; }
  // The next id; stops the program when the counter would pass the largest u64.
  u64 issue_shared_id();
  // The id recorded for the object at `object`, or 0.
  u64 find_shared_id(const void* object) const;
  const SharedRecord* find_shared(u64 id) const;
  void record_shared(u64 id, std::shared_ptr<void> object, const void* type_key, std::string type_name);
  void forget_shared(u64 id);
  // The content type's name recorded for `id`, or null.
  const std::string* shared_type_name(u64 id) const;
  usize shared_count() const { return shared_objects_.size(); }

  // By the first four bytes: "QXBN" binary, "QXTN" text, anything else (or fewer) Unknown.
  static VisitorFormat detect_format(std::span<const u8> bytes);
  // A reading visitor over the whole tree of an object-tree file in either encoding.
  static std::expected<Visitor, VisitError> load_from_memory(std::span<const u8> bytes);
  static std::expected<Visitor, VisitError> load_from_memory(std::string_view bytes);
  // The text encoding of the tree. It cannot carry a text field with a backslash before "n" or
  // at its end (such a tree saves in the binary encoding), nor a hand-built tree deeper than
  // kMaxObjectTreeDepth.
  std::expected<std::string, VisitError> try_save_ascii_to_string() const;
  // As above, for trees known to fit (tests, debug output): a failure stops the program.
  std::string save_ascii_to_string() const;
  // The binary encoding of the tree (what a binary file holds; also the hot-reload snapshot).
  std::expected<std::vector<u8>, VisitError> save_binary_to_vec() const;

 private:
  struct ReadingTag {};
  Visitor(ReadingTag, u32 version);
  friend class RegionGuard;
  // Spawns the leaves it reads in place.
  friend class BinaryReader;
  void leave_region();
  // The first child of `parent` named `name`, through the child index for long child lists.
  VisitorNodeHandle find_child(VisitorNodeHandle parent, std::string_view name);

  // Children by name for nodes with long child lists (saved lists hold thousands of entries), so
  // entering one entry does not compare the names of all before it. Built when first needed and
  // extended as children are appended.
  struct ChildIndex;

  // The nodes in chunks of fixed size: a growing tree neither moves its nodes nor copies them
  // into new pages, which a first load would fault in once more.
  class NodeStore {
   public:
    NodeStore() = default;
    NodeStore(NodeStore&& other) noexcept
        : chunks_(std::exchange(other.chunks_, {})),
          mappings_(std::exchange(other.mappings_, {})),
          size_(std::exchange(other.size_, 0)),
          free_chunks_(std::exchange(other.free_chunks_, 0)),
          allocated_chunks_(std::exchange(other.allocated_chunks_, 0)),
          expect_many_(std::exchange(other.expect_many_, false)) {}
    NodeStore& operator=(NodeStore&& other) noexcept;
    NodeStore(const NodeStore&) = delete;
    NodeStore& operator=(const NodeStore&) = delete;
    ~NodeStore();

    usize size() const { return size_; }
    VisitorNode& operator[](usize index);
    const VisitorNode& operator[](usize index) const;
    void push_back(VisitorNode&& node);
    // A new empty node at the end, for a reader to fill where it stays.
    VisitorNode& emplace_back();
    // Gives back the chunks of the last mapping no node uses yet (once a reader is done).
    void trim();
    // A reader of a large file: chunks are mapped from the first one on.
    void expect_many() { expect_many_ = true; }

   private:
    static constexpr usize kChunkShift = 10;
    static constexpr usize kChunkNodes = usize{1} << kChunkShift;
    static constexpr usize kChunkMask = kChunkNodes - 1;
    void clear() noexcept;
    // Room for one more node at the end, counted in the size.
    void* take_slot();
    struct Mapping {
      void* at;
      usize bytes;
    };
    std::vector<VisitorNode*> chunks_;  // raw storage for kChunkNodes nodes each
    std::vector<Mapping> mappings_;     // the mapped groups of chunks
    usize size_ = 0;
    usize free_chunks_ = 0;       // chunks of the last mapping not yet in `chunks_`
    usize allocated_chunks_ = 0;  // the first chunks, from the allocator
    bool expect_many_ = false;
  };

  // Takes `id` out of `shared_ids_`; another id holding the same object takes its place.
  void unindex_shared(u64 id);

  NodeStore nodes_;
  std::unordered_map<u64, SharedRecord> shared_objects_;
  std::unordered_map<u64, std::string> shared_type_names_;
  // The id of each recorded object (its first, when several hold it), so that a save meeting
  // thousands of shared values finds an object's id without walking them all.
  std::unordered_map<const void*, u64> shared_ids_;
  // How many records were made of an object another id held already.
  usize shared_aliases_ = 0;
  Blackboard blackboard_;
  std::unique_ptr<ChildIndex> child_index_;
  u64 next_shared_id_ = 1;
  usize depth_ = 1;  // of the current node; the root is at depth 1
  VisitorNodeHandle current_node_;
  VisitorNodeHandle root_node_;
  u32 version_ = 0;
  u32 flags_ = 0;
  bool reading_ = false;
};

// How a type without a member `visit` saves itself: specialise with
// `static VisitResult visit(std::string_view name, T& value, Visitor& visitor)`.
template <class T>
struct VisitTraits;

template <class T>
inline constexpr bool kHasMemberVisit = requires(T& value, std::string_view name, Visitor& visitor) {
  { value.visit(name, visitor) } -> std::same_as<VisitResult>;
};

template <class T>
inline constexpr bool kHasVisitTraits = requires(T& value, std::string_view name, Visitor& visitor) {
  { VisitTraits<T>::visit(name, value, visitor) } -> std::same_as<VisitResult>;
};

template <class T>
inline constexpr bool kIsVisitable = kHasMemberVisit<T> || kHasVisitTraits<T>;

// The one entry to saving and loading: on writing it adds `value` under `name` to the current
// node, on reading it overwrites `value` with what is stored there. Call it qualified
// (`torvu::visit`): inside a member `visit` the member hides the free function.
template <class T>
VisitResult visit(std::string_view name, T& value, Visitor& visitor) {
  if constexpr (kHasMemberVisit<T>) {
    return value.visit(name, visitor);
  } else if constexpr (kHasVisitTraits<T>) {
    return VisitTraits<T>::visit(name, value, visitor);
  } else {
    static_assert(kIsVisitable<T>,
                  "no visit for this type: give it `VisitResult visit(std::string_view, Visitor&)`, "
                  "specialise VisitTraits<T>, or include the visitor header that provides it "
                  "(visit_containers.hpp, visit_shared.hpp, visit_path.hpp, visit_blob.hpp)");
    return {};
  }
}

// ---- Plain values: each one field of the current node. ------------------------------------

#define TORVU_DECLARE_PLAIN_VISIT(...)                                              \
  template <>                                                                       \
  struct VisitTraits<__VA_ARGS__> {                                                 \
    static VisitResult visit(std::string_view name, __VA_ARGS__& value, Visitor& visitor); \
  }

TORVU_DECLARE_PLAIN_VISIT(bool);
TORVU_DECLARE_PLAIN_VISIT(u8);
TORVU_DECLARE_PLAIN_VISIT(i8);
TORVU_DECLARE_PLAIN_VISIT(u16);
TORVU_DECLARE_PLAIN_VISIT(i16);
TORVU_DECLARE_PLAIN_VISIT(u32);
TORVU_DECLARE_PLAIN_VISIT(i32);
TORVU_DECLARE_PLAIN_VISIT(u64);
TORVU_DECLARE_PLAIN_VISIT(i64);
// usize and isize are saved as u64 and i64 fields.
TORVU_DECLARE_PLAIN_VISIT(usize);
TORVU_DECLARE_PLAIN_VISIT(isize);
TORVU_DECLARE_PLAIN_VISIT(f32);
TORVU_DECLARE_PLAIN_VISIT(f64);
// A character is a u32 field holding its code point; reading refuses codes that are no character.
TORVU_DECLARE_PLAIN_VISIT(char32_t);
// Reading also accepts the older layout: a region with "Length" and a byte blob "Data".
TORVU_DECLARE_PLAIN_VISIT(std::string);
TORVU_DECLARE_PLAIN_VISIT(Uuid);
TORVU_DECLARE_PLAIN_VISIT(glm::mat2);
TORVU_DECLARE_PLAIN_VISIT(glm::mat3);
TORVU_DECLARE_PLAIN_VISIT(glm::mat4);
// The four stored components i, j, k, w, unchanged (only the file readers normalise).
TORVU_DECLARE_PLAIN_VISIT(glm::quat);

#undef TORVU_DECLARE_PLAIN_VISIT

// Vectors of 2, 3 or 4 components of f32, f64 and the eight integer types; 64-bit components
// of any integer type (isize, usize, glm's int64) use the i64 and u64 kinds.
template <glm::length_t N, class T>
  requires(N >= 2 && N <= 4 && std::is_arithmetic_v<T> && !std::is_same_v<T, bool>)
struct VisitTraits<glm::vec<N, T, glm::defaultp>> {
  static VisitResult visit(std::string_view name, glm::vec<N, T, glm::defaultp>& value, Visitor& visitor);
};

}  // namespace torvu
