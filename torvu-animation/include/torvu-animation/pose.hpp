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
// update, and this way a refill of the same objects allocates nothing.
template <class H>
class AnimationPose {
 public:
  std::optional<RootMotion> root_motion;

  AnimationPose() = default;

  // The node poses, in the order they were added.
  std::span<const NodePose<H>> poses() const { return {entries_.data(), count_}; }
  std::span<NodePose<H>> poses_mut() { return {entries_.data(), count_}; }
  usize len() const { return count_; }
  bool is_empty() const { return count_ == 0; }

  // Removes every node pose; the root motion stays.
  void clear() {
    for (usize i = 0; i < count_; ++i) entries_[i].values.values.clear();
    count_ = 0;
    std::fill(slots_.begin(), slots_.end(), 0u);
  }

  const NodePose<H>* node_pose(H node) const {
    const usize slot = find_slot(node);
    return slot == kNoSlot ? nullptr : &entries_[slots_[slot] - 1];
  }
  NodePose<H>* node_pose_mut(H node) {
    const usize slot = find_slot(node);
    return slot == kNoSlot ? nullptr : &entries_[slots_[slot] - 1];
  }

  // The node pose of `node`, made with no values when it is missing.
  NodePose<H>& node_pose_or_insert(H node) {
    if (NodePose<H>* found = node_pose_mut(node)) return *found;
    return insert_new(node);
  }

  void add_bound_value(H node, BoundValue value) { node_pose_or_insert(node).values.values.push_back(std::move(value)); }

  // Makes `dest` equal to this pose, reusing its storage.
  void clone_into(AnimationPose& dest) const {
    if (&dest == this) return;
    dest.clear();
    for (usize i = 0; i < count_; ++i) {
      NodePose<H>& copy = dest.insert_new(entries_[i].node);
      copy.values.values = entries_[i].values.values;
    }
    dest.root_motion = root_motion;
  }

  // Mixes `other` into this pose by `weight` (other's share). Objects only `other` has come in
  // unscaled; objects only this pose has stay; the root motion is always blended (an absent one
  // counting as no motion), so a blended pose always has one.
  void blend_with(const AnimationPose& other, f32 weight) {
    for (const NodePose<H>& theirs : other.poses()) {
      if (NodePose<H>* mine = node_pose_mut(theirs.node)) {
        mine->values.blend_with(theirs.values, weight);
      } else {
        insert_new(theirs.node).values.values = theirs.values.values;
      }
    }
    if (!root_motion) root_motion.emplace();
    root_motion->blend_with(other.root_motion ? *other.root_motion : RootMotion{}, weight);
  }

  // Drops every node pose for which `remove(node)` holds; the others keep their order.
  template <class F>
  void remove_nodes_if(F&& remove) {
    usize kept = 0;
    for (usize i = 0; i < count_; ++i) {
      if (remove(entries_[i].node)) continue;
      if (kept != i) std::swap(entries_[kept], entries_[i]);
      ++kept;
    }
    if (kept == count_) return;
    for (usize i = kept; i < count_; ++i) entries_[i].values.values.clear();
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
        slots_(std::move(other.slots_)) {}
  AnimationPose& operator=(AnimationPose&& other) noexcept {
    if (this != &other) {
      root_motion = std::move(other.root_motion);
      entries_ = std::move(other.entries_);
      count_ = std::exchange(other.count_, 0);
      slots_ = std::move(other.slots_);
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

  // The slot holding `node`, or kNoSlot.
  usize find_slot(H node) const {
    if (slots_.empty()) return kNoSlot;
    const usize mask = slots_.size() - 1;
    for (usize s = hash_of(node) & mask;; s = (s + 1) & mask) {
      const u32 at = slots_[s];
      if (at == 0) return kNoSlot;
      if (entries_[at - 1].node == node) return s;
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
  }

  // Appends a node pose for a node that has none; keeps the table at most half full.
  NodePose<H>& insert_new(H node) {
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
    return entry;
  }

  std::vector<NodePose<H>> entries_;
  usize count_ = 0;
  std::vector<u32> slots_;
};

}  // namespace torvu
