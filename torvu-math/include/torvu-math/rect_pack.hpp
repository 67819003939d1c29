#pragma once

#include <limits>
#include <optional>
#include <vector>

#include "torvu-core/types.hpp"
#include "torvu-math/rect.hpp"

namespace torvu {

// One node of the packer's binary space partition.
template <class T>
struct RectPackNode {
  static constexpr usize NONE = std::numeric_limits<usize>::max();

  Rect<T> bounds;       // the part of the area this node covers
  usize left = NONE;    // position of the first child in the packer's nodes
  usize right = NONE;   // position of the second child
  bool filled = false;  // handed out
  bool split = false;   // has two children and is never handed out itself

  friend bool operator==(const RectPackNode&, const RectPackNode&) = default;
};

// Hands out non-overlapping sub-rectangles of a fixed area, one request at a time (the glyph
// atlas asks it for room for each new glyph). It only grows: free nodes become split or filled,
// nothing is released.
template <class T>
class RectPacker {
 public:
  RectPacker(T width, T height) : width_(width), height_(height) {
    nodes_.push_back(RectPackNode<T>{Rect<T>(T{}, T{}, width, height)});
  }

  // Reserves room for a w × h rectangle, or none when no free node can hold it. Every request
  // searches the whole tree from the root, left child first.
  std::optional<Rect<T>> find_free(T w, T h) {
    // A stack left over from an earlier request would confine this one to what lay below it and
    // could miss room elsewhere.
    unvisited_.clear();
    unvisited_.push_back(root_);
    while (!unvisited_.empty()) {
      const usize index = unvisited_.back();
      unvisited_.pop_back();
      RectPackNode<T>& node = nodes_[index];
      if (node.split) {
        unvisited_.push_back(node.right);
        unvisited_.push_back(node.left);
        continue;
      }
      const Rect<T> b = node.bounds;
      if (node.filled || b.w() < w || b.h() < h) continue;
      if (b.w() == w && b.h() == h) {
        node.filled = true;
        return b;
      }
      // Cut along the longer leftover so that the first child matches the request in one
      // dimension: at most one more cut gives an exact fit.
      node.split = true;
      const T dw = b.w() - w;
      const T dh = b.h() - h;
      RectPackNode<T> first;
      RectPackNode<T> second;
      if (dw > dh) {
        first.bounds = Rect<T>(b.x(), b.y(), w, b.h());
        second.bounds = Rect<T>(b.x() + w, b.y(), dw, b.h());
      } else {
        first.bounds = Rect<T>(b.x(), b.y(), b.w(), h);
        second.bounds = Rect<T>(b.x(), b.y() + h, b.w(), dh);
      }
      const usize first_index = nodes_.size();
      node.left = first_index;
      node.right = first_index + 1;
      // `node` is not used past this point: the pushes may move it.
      nodes_.push_back(first);
      nodes_.push_back(second);
      unvisited_.push_back(first_index);
    }
    return std::nullopt;
  }

  const std::vector<RectPackNode<T>>& nodes() const { return nodes_; }
  usize root() const { return root_; }
  T width() const { return width_; }
  T height() const { return height_; }

 private:
  std::vector<RectPackNode<T>> nodes_;  // only appended to
  std::vector<usize> unvisited_;        // the search stack, kept to reuse its storage
  usize root_ = 0;
  T width_;
  T height_;
};

}  // namespace torvu
