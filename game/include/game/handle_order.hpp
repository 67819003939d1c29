#pragma once

#include "torvu-core/pool/handle.hpp"

namespace varlen::game {

// A total order on handles (index, then generation), for maps keyed by node handles: the
// handles' own ordering compares indices only.
struct HandleOrder {
  template <class T>
  bool operator()(torvu::Handle<T> a, torvu::Handle<T> b) const {
    if (a.index() != b.index()) return a.index() < b.index();
    return a.generation() < b.generation();
  }
};

}  // namespace varlen::game
