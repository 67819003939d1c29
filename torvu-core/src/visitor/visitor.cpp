/*
 * Keeps the tree of named nodes behind saving and loading, and tables of shared objects. Nodes
 * live in a NodeStore and refer to each other by index handles. enter_region moves the current
 * node down by name, finding the child when reading and creating it when writing; the RegionGuard
 * it returns goes back up through leave_region. Guards therefore have to end in reverse order of
 * entering. Shared objects are tracked from id to object and from address to id, and record_shared
 * and forget_shared keep the two in step.
 */
#include "torvu-core/visitor/visitor.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "torvu-core/panic.hpp"
#include "torvu-core/visitor/visitor_node.hpp"
#include "visitor/huge_pages.hpp"

namespace torvu {
namespace visitor_tree {

[[noreturn]] void panic_invalid_node_handle() { panic("The handle must be valid!"); }

}  // namespace visitor_tree

// ---- Visitor::NodeStore -------------------------------------------------------------------

Visitor::NodeStore& Visitor::NodeStore::operator=(NodeStore&& other) noexcept {
  if (this != &other) {
    // Own nodes go first, then other is left empty so that its destructor frees nothing.
    clear();
    chunks_ = std::exchange(other.chunks_, {});
    mappings_ = std::exchange(other.mappings_, {});
    size_ = std::exchange(other.size_, 0);
    free_chunks_ = std::exchange(other.free_chunks_, 0);
    allocated_chunks_ = std::exchange(other.allocated_chunks_, 0);
    expect_many_ = std::exchange(other.expect_many_, false);
  }
  return *this;
}

Visitor::NodeStore::~NodeStore() { clear(); }

namespace visitor_tree {

// The first chunks of a tree come from the allocator; a tree that grows past them takes its
// further chunks in groups that fill a mapping of one huge page (see huge_pages.hpp).
constexpr usize kAllocatedChunks = 8;
constexpr usize kChunkBytes = (usize{1} << 10) * sizeof(VisitorNode);
// Whole chunks per mapping; any remainder of the mapping stays unused. The assertion below matters
// because take_slot subtracts one from this unsigned count.
constexpr usize kChunksPerGroup = huge_pages::kPageBytes / kChunkBytes;
static_assert(kChunksPerGroup >= 1);

}  // namespace visitor_tree

void Visitor::NodeStore::clear() noexcept {
  static_assert(kChunkNodes * sizeof(VisitorNode) == visitor_tree::kChunkBytes);
  // Nodes were built in raw storage, so their destructors run by hand before the storage goes. The
  // heap chunks are taken to be the first allocated_chunks_ entries; the rest belong to mappings.
  // expect_many_ keeps its value.
  for (usize i = 0; i < size_; ++i) (*this)[i].~VisitorNode();
  for (usize chunk = 0; chunk < allocated_chunks_; ++chunk) ::operator delete(static_cast<void*>(chunks_[chunk]));
  for (const Mapping& mapping : mappings_) huge_pages::unmap(mapping.at, mapping.bytes);
  chunks_.clear();
  mappings_.clear();
  size_ = 0;
  free_chunks_ = 0;
  allocated_chunks_ = 0;
}

void Visitor::NodeStore::trim() {
  if (free_chunks_ == 0) return;
  Mapping& last = mappings_.back();
  // Keeps all but the unused chunks: with 4 chunks mapped and 1 free, the bytes of the first 3
  // stay. The new size is stored because clear passes it to unmap.
  last.bytes = huge_pages::trim(last.at, last.bytes, last.bytes - free_chunks_ * visitor_tree::kChunkBytes);
  // Chunks past what is kept come from a new mapping.
  free_chunks_ = 0;
}

// High bits pick the chunk and low bits the slot: at 1024 nodes per chunk, index 2500 is chunk 2,
// slot 452. Growth adds chunks without moving old ones, so a reference to a node outlives later
// spawns.
VisitorNode& Visitor::NodeStore::operator[](usize index) { return chunks_[index >> kChunkShift][index & kChunkMask]; }

const VisitorNode& Visitor::NodeStore::operator[](usize index) const {
  return chunks_[index >> kChunkShift][index & kChunkMask];
}

void Visitor::NodeStore::push_back(VisitorNode&& node) { ::new (take_slot()) VisitorNode(std::move(node)); }

VisitorNode& Visitor::NodeStore::emplace_back() { return *::new (take_slot()) VisitorNode(); }

void* Visitor::NodeStore::take_slot() {
  if (size_ == chunks_.size() * kChunkNodes) {
    const usize next = chunks_.size();
    // Room first: a failure here leaves no chunk behind.
    if (next == chunks_.capacity()) chunks_.reserve(std::max<usize>(16, next * 2));
    VisitorNode* chunk = nullptr;
    // Once a mapped chunk exists, expect_many_ must not be switched off within the first 8 chunks,
    // or a heap chunk would follow it and clear would free the wrong ones.
    if (next < visitor_tree::kAllocatedChunks && !expect_many_) {
      chunk = static_cast<VisitorNode*>(::operator new(visitor_tree::kChunkBytes));
      ++allocated_chunks_;
    } else if (free_chunks_ != 0) {
      // Free chunks of a mapping follow the last one in use directly.
      chunk = chunks_.back() + kChunkNodes;
      --free_chunks_;
    } else {
      // Room for the record comes before the mapping, so a failed reserve cannot lose mapped
      // memory.
      if (mappings_.size() == mappings_.capacity()) mappings_.reserve(std::max<usize>(4, mappings_.size() * 2));
      chunk = static_cast<VisitorNode*>(huge_pages::map(huge_pages::kPageBytes));
      mappings_.push_back({chunk, huge_pages::kPageBytes});
      free_chunks_ = visitor_tree::kChunksPerGroup - 1;
    }
    chunks_.push_back(chunk);
  }
  // The slot is counted before it holds a node, so the caller constructs one in it at once; clear
  // destroys every counted slot.
  return chunks_.back() + (size_++ & kChunkMask);
}


// ---- RegionGuard --------------------------------------------------------------------------

RegionGuard& RegionGuard::operator=(RegionGuard&& other) noexcept {
  if (this != &other) {
    leave();
    visitor_ = std::exchange(other.visitor_, nullptr);
  }
  return *this;
}

void RegionGuard::leave() {
  // The pointer is cleared first, so a second leave does nothing.
  if (visitor_ != nullptr) std::exchange(visitor_, nullptr)->leave_region();
}

// ---- Nodes --------------------------------------------------------------------------------

VisitorChildList::VisitorChildList(std::initializer_list<VisitorNodeHandle> handles) {
  reserve(handles.size());
  for (const VisitorNodeHandle handle : handles) data_[size_++] = handle;
}

VisitorChildList::VisitorChildList(const VisitorChildList& other) {
  reserve(other.size_);
  if (other.size_ != 0) std::memcpy(data_, other.data_, other.size_ * sizeof(VisitorNodeHandle));
  size_ = other.size_;
}

VisitorChildList& VisitorChildList::operator=(const VisitorChildList& other) {
  // The copy is made in full before it is moved in, so a failed allocation leaves this list
  // unchanged.
  if (this != &other) *this = VisitorChildList(other);
  return *this;
}

const VisitorNodeHandle& VisitorChildList::at(usize i) const {
  if (i >= size_) throw std::out_of_range(fmt::format("child {} of a node with {} children", i, size_));
  return data_[i];
}

void VisitorChildList::grow_to(usize count) {
  if (count > kRoomMask) panic("a visitor node holds more than 2^31 children");
  // count has to be at least size_. The old handles are copied before release, which gives up the
  // block that data_ points to.
  auto* storage = static_cast<VisitorNodeHandle*>(::operator new(count * sizeof(VisitorNodeHandle)));
  if (size_ != 0) std::memcpy(storage, data_, size_ * sizeof(VisitorNodeHandle));
  release();
  data_ = storage;
  capacity_ = static_cast<u32>(count);
}

void VisitorChildList::release_lent() { PackedFieldArena::give_back(data_); }

bool operator==(const VisitorChildList& a, const VisitorChildList& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

const Field* VisitorNode::find_field(std::string_view field_name) const {
  // Names are looked for by number: the wanted name is entered (names asked for are few).
  FieldName wanted;
  if (!wanted.try_assign(field_name)) {
    for (const Field& field : fields) {
      if (field.name == field_name) return &field;
    }
    return nullptr;
  }
  for (const Field& field : fields) {
    if (field.name.id() == wanted.id()) return &field;
  }
  return nullptr;
}

Field* VisitorNode::find_field(std::string_view field_name) {
  return const_cast<Field*>(std::as_const(*this).find_field(field_name));
}

// ---- Visitor ------------------------------------------------------------------------------

namespace visitor_tree {

// Below this many children a scan is cheaper than the index.
constexpr usize kIndexedChildCount = 32;

// is_transparent, together with equal_to<>, lets a string_view be looked up without building a
// std::string.
struct NameHash {
  using is_transparent = void;
  usize operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

}  // namespace visitor_tree

struct Visitor::ChildIndex {
  struct Children {
    usize indexed = 0;  // how many of the node's children are in `first`
    std::unordered_map<std::string, VisitorNodeHandle, visitor_tree::NameHash, std::equal_to<>> first;
  };
  std::unordered_map<u32, Children> by_node;
};

VisitorNodeHandle Visitor::find_child(VisitorNodeHandle parent, std::string_view name) {
  const VisitorChildList& children = node(parent).children;
  if (children.size() < visitor_tree::kIndexedChildCount) {
    for (const VisitorNodeHandle child : children) {
      if (node(child).name == name) return child;
    }
    return VisitorNodeHandle::none();
  }
  if (!child_index_) child_index_ = std::make_unique<ChildIndex>();
  ChildIndex::Children& entry = child_index_->by_node[parent.index];
  // Children are only ever appended, so the ones not yet indexed are at the end; the first of a
  // name stays the one found, as a scan would find it.
  if (entry.indexed > children.size()) entry = {};
  // With 32 children the first lookup indexes all 32; after one more is added, the next lookup
  // indexes just that one.
  for (; entry.indexed < children.size(); ++entry.indexed) {
    const VisitorNodeHandle child = children[entry.indexed];
    entry.first.try_emplace(node(child).name.str(), child);
  }
  const auto it = entry.first.find(name);
  return it == entry.first.end() ? VisitorNodeHandle::none() : it->second;
}

Visitor::Visitor() {
  root_node_ = spawn_node(VisitorNode("__ROOT__"));
  current_node_ = root_node_;
}

// No node is made here, so nodes have to be spawned before set_root_node can accept a root.
Visitor::Visitor(ReadingTag, u32 version) : version_(version), reading_(true) {}

// Defaulted here because child_index_ points to ChildIndex, which has to be a complete type where
// it is destroyed.
Visitor::~Visitor() = default;
Visitor::Visitor(Visitor&& other) noexcept = default;
Visitor& Visitor::operator=(Visitor&& other) noexcept = default;

bool Visitor::is_valid_handle(VisitorNodeHandle handle) const {
  // Nodes are not removed one by one, so spawn_node gives each handle generation 1 and any other
  // value marks a handle as invalid.
  return handle.generation == 1 && handle.index < nodes_.size();
}

VisitorNode& Visitor::node(VisitorNodeHandle handle) {
  if (!is_valid_handle(handle)) visitor_tree::panic_invalid_node_handle();
  return nodes_[handle.index];
}

const VisitorNode& Visitor::node(VisitorNodeHandle handle) const {
  if (!is_valid_handle(handle)) visitor_tree::panic_invalid_node_handle();
  return nodes_[handle.index];
}

VisitorNode& Visitor::current_node() { return node(current_node_); }
const VisitorNode& Visitor::current_node() const { return node(current_node_); }
usize Visitor::node_count() const { return nodes_.size(); }

VisitorNodeHandle Visitor::spawn_node(VisitorNode&& node) {
  // Checked before the push, so the index always fits: the last node allowed gets 4294967294.
  if (nodes_.size() >= std::numeric_limits<u32>::max()) panic("visitor node count overflowed u32");
  nodes_.push_back(std::move(node));
  return VisitorNodeHandle{static_cast<u32>(nodes_.size() - 1), 1};
}

void Visitor::set_root_node(VisitorNodeHandle handle) {
  if (!is_valid_handle(handle)) visitor_tree::panic_invalid_node_handle();
  root_node_ = handle;
  current_node_ = handle;
  depth_ = 1;
}

std::expected<RegionGuard, VisitError> Visitor::enter_region(std::string_view name) {
  const VisitorNodeHandle parent = current_node_;
  if (reading_) {
    if (const VisitorNodeHandle child = find_child(parent, name); child.is_some()) {
      current_node_ = child;
      ++depth_;
      return RegionGuard(*this);
    }
    std::string path = breadcrumbs();
    path += " > ";
    path += name;
    return std::unexpected(VisitError::region_does_not_exist(std::move(path)));
  }
  if (find_child(parent, name).is_some()) {
    return std::unexpected(VisitError::region_already_exists(std::string(name)));
  }
  // The limit applies when writing, before anything is added, so a refused region leaves the tree
  // as it was.
  if (depth_ >= kMaxObjectTreeDepth) {
    return std::unexpected(
        VisitError::user(fmt::format("region {} would nest the object tree deeper than {} levels", name,
                                     kMaxObjectTreeDepth)));
  }
  VisitorNode region{VisitorName(name)};
  region.parent = parent;
  const VisitorNodeHandle handle = spawn_node(std::move(region));
  node(parent).children.push_back(handle);
  current_node_ = handle;
  ++depth_;
  return RegionGuard(*this);
}

void Visitor::leave_region() {
  const VisitorNodeHandle parent = node(current_node_).parent;
  // The root has no parent, so one leave too many ends here.
  if (parent.is_none()) panic(VisitError::no_active_node().to_string());
  current_node_ = parent;
  --depth_;
}

std::string Visitor::breadcrumbs() const {
  std::vector<const VisitorName*> names;
  VisitorNodeHandle handle = current_node_;
  // A well-formed tree has no cycles; the bound only guards a corrupted one.
  while (is_valid_handle(handle) && names.size() <= nodes_.size()) {
    const VisitorNode& n = nodes_[handle.index];
    names.push_back(&n.name);
    handle = n.parent;
  }
  std::string out;
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    if (it != names.rbegin()) out += " > ";
    out += **it;
  }
  return out;
}

// ---- Shared objects -----------------------------------------------------------------------

u64 Visitor::issue_shared_id() {
  // The panic comes before the counter could wrap to 0, which find_shared_id returns for an
  // unknown object.
  if (next_shared_id_ == std::numeric_limits<u64>::max()) panic("shared object id counter exhausted");
  return next_shared_id_++;
}

u64 Visitor::find_shared_id(const void* object) const {
  const auto it = shared_ids_.find(object);
  return it == shared_ids_.end() ? 0 : it->second;
}

const Visitor::SharedRecord* Visitor::find_shared(u64 id) const {
  const auto it = shared_objects_.find(id);
  return it == shared_objects_.end() ? nullptr : &it->second;
}

void Visitor::record_shared(u64 id, std::shared_ptr<void> object, const void* type_key, std::string type_name) {
  // The id may already stand for another object, whose address entry has to go first. An object
  // known under id 3 and recorded again as 7 is still found as 3, and shared_aliases_ rises. A
  // null object gets no address entry.
  unindex_shared(id);
  if (object && !shared_ids_.try_emplace(object.get(), id).second) ++shared_aliases_;
  shared_objects_[id] = SharedRecord{std::move(object), type_key};
  shared_type_names_[id] = std::move(type_name);
}

void Visitor::forget_shared(u64 id) {
  // unindex_shared reads the record, so it runs before the erase.
  unindex_shared(id);
  shared_objects_.erase(id);
  shared_type_names_.erase(id);
}

void Visitor::unindex_shared(u64 id) {
  const auto it = shared_objects_.find(id);
  if (it == shared_objects_.end() || !it->second.object) return;
  const void* object = it->second.object.get();
  const auto at = shared_ids_.find(object);
  // An alias id has no address entry of its own, so there is nothing to undo.
  if (at == shared_ids_.end() || at->second != id) return;
  shared_ids_.erase(at);
  if (shared_aliases_ == 0) return;
  // Rare (a reader recorded an object it was handed under a second id): the lowest other id.
  u64 other = 0;
  // With one object under ids 3, 7 and 9, dropping 3 hands the address to 7.
  for (const auto& [other_id, record] : shared_objects_)
    if (other_id != id && record.object.get() == object && (other == 0 || other_id < other)) other = other_id;
  if (other != 0) shared_ids_.emplace(object, other);
}

const std::string* Visitor::shared_type_name(u64 id) const {
  const auto it = shared_type_names_.find(id);
  return it == shared_type_names_.end() ? nullptr : &it->second;
}

}  // namespace torvu
