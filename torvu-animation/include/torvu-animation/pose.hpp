#pragma once

// The result of evaluating animation at one moment: per animated object (named by its handle)
// the bound values its tracks produced, plus the root motion of that moment. Animations write
// one per tick, state machines copy and blend them, players apply one to the objects.
#include <algorithm>
#include <bit>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "torvu-animation/serial.hpp"
#include "torvu-animation/value.hpp"
#include "torvu-core/pool/handle.hpp"

namespace torvu {

template <class H>
struct NodePose {
  H node;
  BoundValueCollection values;

  friend bool operator==(const NodePose&, const NodePose&) = default;
  std::string debug() const {
    return fmt::format("NodePose {{ node: [Idx: {}; Gen: {}], values: {} }}", node.index(), node.generation(),
                       values.debug());
  }
};

// The node poses sit in one list that keeps its entries (and their value lists) across clears,
// found through an open-addressed table of positions: poses are cleared and refilled every
// update, and this way a refill of the same objects allocates nothing. A clear keeps the table
// too: a refill that adds the same objects in the same order reuses their entries and slots, and
// only a refill that strays from that order pays for a new table.
//
// A stamp names the node poses as they are (see `stamp`): a caller that blended them before can
// tell, by the stamp alone, that blending them again would give what it has.
template <class H>
class AnimationPose {
 public:
  std::optional<RootMotion> root_motion;

  AnimationPose() = default;

  // The node poses, in the order they were added.
  std::span<const NodePose<H>> poses() const { return {entries_.data(), count_}; }
  // Hands the objects out for writing: the next clear forgets the order of this fill.
  std::span<NodePose<H>> poses_mut() {
    stamp_ = 0;
    exposed_ = true;
    fill_tag_ = 0;
    return {entries_.data(), count_};
  }
  // The values of the `node`-th node pose, for writing their values; the objects and the values'
  // bindings stay as they are.
  std::span<BoundValue> values_mut(usize node) {
    stamp_ = 0;
    return entries_[node].values.values;
  }
  usize len() const { return count_; }
  bool is_empty() const { return count_ == 0; }
  // Unique over the run to the node poses as they are now (the root motion is not part of them):
  // every change through this pose's members gives a new one. Values written later through a span
  // handed out before are not seen: write through spans asked for just then.
  u64 stamp() const {
    if (stamp_ == 0) stamp_ = next_animation_serial();
    return stamp_;
  }

  // Removes every node pose; the root motion stays.
  void clear() {
    stamp_ = 0;
    count_ = 0;
    if (exposed_) forget_fill();
  }

  const NodePose<H>* node_pose(H node) const {
    const usize slot = find_slot(node);
    return slot == kNoSlot ? nullptr : &entries_[slots_[slot] - 1];
  }
  // Hands the object out for writing, as `poses_mut` does.
  NodePose<H>* node_pose_mut(H node) {
    stamp_ = 0;
    exposed_ = true;
    fill_tag_ = 0;
    return find_mut(node);
  }

  // The node pose of `node`, made with no values when it is missing.
  NodePose<H>& node_pose_or_insert(H node) {
    NodePose<H>* found = find_mut(node);
    if (found != nullptr) {
      stamp_ = 0;
      exposed_ = true;
      fill_tag_ = 0;
      return *found;
    }
    return insert_new(node);
  }

  void add_bound_value(H node, BoundValue value) {
    stamp_ = 0;
    fill_tag_ = 0;
    NodePose<H>* found = find_mut(node);
    (found != nullptr ? *found : insert_new(node)).values.values.push_back(std::move(value));
  }

  // A new, empty node pose for `node`, which has none: for fills that know their objects are
  // distinct.
  NodePose<H>& add_node_pose(H node) { return insert_new(node); }

  // A fill that can be told again by a tag (never 0): after `tag_fill(tag)`, the objects and
  // bindings of this fill stay for `refill(tag)`, which a cleared pose answers by bringing them
  // back, values to be overwritten in place, while nothing but values was written since.
  void tag_fill(u64 tag) {
    fill_tag_ = tag;
    fill_count_ = count_;
  }
  bool refill(u64 tag) {
    if (tag == 0 || fill_tag_ != tag || count_ != 0 || exposed_) return false;
    stamp_ = 0;
    // Not `placed_`: a fill that repeats the start of a longer one leaves that one's rest placed.
    count_ = fill_count_;
    return true;
  }

  // Makes `dest` equal to this pose, reusing its storage.
  void clone_into(AnimationPose& dest) const {
    clone_into_if(dest, [](H) { return true; });
  }
  // Makes `dest` equal to this pose without the node poses for which `keep(node)` fails, as
  // `clone_into` and then `remove_nodes_if` would.
  template <class F>
  void clone_into_if(AnimationPose& dest, F&& keep) const {
    if (&dest == this) return;
    dest.clear();
    for (usize i = 0; i < count_; ++i) {
      if (!keep(entries_[i].node)) continue;
      NodePose<H>& copy = dest.insert_new(entries_[i].node);
      copy.values.values = entries_[i].values.values;
    }
    dest.root_motion = root_motion;
  }

  // Mixes `other` into this pose by `weight` (other's share). Objects only `other` has come in
  // unscaled; objects only this pose has stay; the root motion is always blended (an absent one
  // counting as no motion), so a blended pose always has one.
  void blend_with(const AnimationPose& other, f32 weight) {
    blend_with_if(other, weight, [](H) { return true; });
  }
  // Mixes in `other` without the node poses for which `keep(node)` fails, as blending a copy
  // made by `clone_into_if` would.
  template <class F>
  void blend_with_if(const AnimationPose& other, f32 weight, F&& keep) {
    stamp_ = 0;
    // Where the object of `theirs` is looked for first: the entry after the last one met.
    usize i = 0;
    // Into an empty pose every object comes in new: the objects of `other` are distinct.
    const bool fresh = count_ == 0;
    for (usize at = 0; at < other.count_; ++at) {
      const NodePose<H>& theirs = other.entries_[at];
      if (!keep(theirs.node)) continue;
      // Poses blended together mostly list their objects in one order, though one may lack a
      // stretch of the other's (a masked layer's).
      NodePose<H>* mine = fresh                                          ? nullptr
                          : i < count_ && entries_[i].node == theirs.node ? &entries_[i]
                                                                          : find_mut(theirs.node);
      i = mine != nullptr ? static_cast<usize>(mine - entries_.data()) + 1 : i + 1;
      if (mine != nullptr) {
        mine->values.blend_with(theirs.values, weight);
      } else {
        insert_new(theirs.node).values.values = theirs.values.values;
      }
    }
    if (!root_motion) root_motion.emplace();
    root_motion->blend_with(other.root_motion, weight);
  }

  // Drops every node pose for which `remove(node)` holds; the others keep their order.
  template <class F>
  void remove_nodes_if(F&& remove) {
    stamp_ = 0;
    usize kept = 0;
    for (usize i = 0; i < count_; ++i) {
      if (remove(entries_[i].node)) continue;
      if (kept != i) std::swap(entries_[kept], entries_[i]);
      ++kept;
    }
    if (kept == count_) return;
    fill_tag_ = 0;
    count_ = kept;
    rebuild_slots();
  }

  // The same objects with equal value lists (in order) and equal root motions; the order of
  // the objects does not matter.
  friend bool operator==(const AnimationPose& a, const AnimationPose& b) {
    if (a.count_ != b.count_) return false;
    for (const NodePose<H>& mine : a.poses()) {
      const NodePose<H>* theirs = b.node_pose(mine.node);
      if (theirs == nullptr || !(*theirs == mine)) return false;
    }
    return a.root_motion == b.root_motion;
  }

  AnimationPose(const AnimationPose& other) { other.clone_into(*this); }
  AnimationPose& operator=(const AnimationPose& other) {
    other.clone_into(*this);
    return *this;
  }
  AnimationPose(AnimationPose&& other) noexcept
      : root_motion(std::move(other.root_motion)),
        entries_(std::move(other.entries_)),
        count_(std::exchange(other.count_, 0)),
        placed_(std::exchange(other.placed_, 0)),
        slots_(std::move(other.slots_)),
        exposed_(std::exchange(other.exposed_, false)),
        fill_tag_(std::exchange(other.fill_tag_, 0)),
        fill_count_(std::exchange(other.fill_count_, 0)) {
    other.stamp_ = 0;
    other.entries_.clear();
    other.slots_.clear();
  }
  AnimationPose& operator=(AnimationPose&& other) noexcept {
    if (this != &other) {
      stamp_ = 0;
      other.stamp_ = 0;
      root_motion = std::move(other.root_motion);
      entries_ = std::move(other.entries_);
      count_ = std::exchange(other.count_, 0);
      placed_ = std::exchange(other.placed_, 0);
      slots_ = std::move(other.slots_);
      exposed_ = std::exchange(other.exposed_, false);
      fill_tag_ = std::exchange(other.fill_tag_, 0);
      fill_count_ = std::exchange(other.fill_count_, 0);
      other.entries_.clear();
      other.slots_.clear();
    }
    return *this;
  }

  std::string debug() const {
    std::string out = "AnimationPose { poses: {";
    for (usize i = 0; i < count_; ++i) {
      out += i == 0 ? " " : ", ";
      out += fmt::format("[Idx: {}; Gen: {}]: {}", entries_[i].node.index(), entries_[i].node.generation(),
                         entries_[i].debug());
    }
    out += count_ == 0 ? "}" : " }";
    out += ", root_motion: ";
    out += root_motion ? fmt::format("Some({})", root_motion->debug()) : std::string("None");
    return out + " }";
  }

 private:
  static constexpr usize kNoSlot = static_cast<usize>(-1);

  static usize hash_of(H node) {
    u64 x = (static_cast<u64>(node.generation()) << 32) | node.index();
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    return static_cast<usize>(x);
  }

  NodePose<H>* find_mut(H node) {
    const usize slot = find_slot(node);
    return slot == kNoSlot ? nullptr : &entries_[slots_[slot] - 1];
  }

  // Objects written through a handed-out node pose may have changed: the table starts afresh.
  void forget_fill() {
    fill_tag_ = 0;
    std::fill(slots_.begin(), slots_.end(), 0u);
    placed_ = 0;
    exposed_ = false;
  }

  // The slot holding `node` among the live entries, or kNoSlot.
  usize find_slot(H node) const {
    if (slots_.empty()) return kNoSlot;
    const usize mask = slots_.size() - 1;
    for (usize s = hash_of(node) & mask;; s = (s + 1) & mask) {
      const u32 at = slots_[s];
      if (at == 0) return kNoSlot;
      // The objects of the placed entries are distinct: a cleared one ends the search.
      if (entries_[at - 1].node == node) return at <= count_ ? s : kNoSlot;
    }
  }

  void place(usize entry) {
    const usize mask = slots_.size() - 1;
    usize s = hash_of(entries_[entry].node) & mask;
    while (slots_[s] != 0) s = (s + 1) & mask;
    slots_[s] = static_cast<u32>(entry + 1);
  }

  void rebuild_slots() {
    std::fill(slots_.begin(), slots_.end(), 0u);
    for (usize i = 0; i < count_; ++i) place(i);
    placed_ = count_;
  }

  // Appends a node pose for a node that has none; keeps the table at most half full.
  NodePose<H>& insert_new(H node) {
    stamp_ = 0;
    fill_tag_ = 0;
    if (count_ < placed_) {
      // Refilled in the order of the last fill: the entry and its slot are there already.
      NodePose<H>& entry = entries_[count_];
      if (entry.node == node) {
        entry.values.values.clear();
        ++count_;
        return entry;
      }
      rebuild_slots();
    }
    if ((count_ + 1) * 2 > slots_.size()) {
      slots_.assign(std::max<usize>(16, std::bit_ceil((count_ + 1) * 2)), 0u);
      for (usize i = 0; i < count_; ++i) place(i);
    }
    if (count_ == entries_.size()) entries_.emplace_back();
    NodePose<H>& entry = entries_[count_];
    entry.node = node;
    entry.values.values.clear();
    place(count_);
    ++count_;
    placed_ = count_;
    return entry;
  }

  std::vector<NodePose<H>> entries_;
  usize count_ = 0;
  // The entries in the table of slots, the live ones first: those past `count_` were cleared and
  // wait to be refilled in the same order.
  usize placed_ = 0;
  std::vector<u32> slots_;
  bool exposed_ = false;
  // The tag of the fill the first `fill_count_` entries hold (see `tag_fill`), or 0.
  u64 fill_tag_ = 0;
  usize fill_count_ = 0;
  // 0 until asked for, and again after every change.
  mutable u64 stamp_ = 0;
};

}  // namespace torvu
