#pragma once

#include "torvu-core/pool/handle.hpp"
#include "torvu-graph/channel.hpp"
#include "torvu-core/types.hpp"

namespace torvu {

class UiNode;

// What a widget reports on its user interface's layout channel; the kind's number is fixed.
enum class LayoutEventKind : u32 {
  MeasureInvalidated = 0,
  ArrangeInvalidated = 1,
  VisualInvalidated = 2,
  VisibilityChanged = 3,
  ZIndexChanged = 4,
  TransformChanged = 5,
};

struct LayoutEvent {
  LayoutEventKind kind = LayoutEventKind::MeasureInvalidated;
  Handle<UiNode> handle;
  friend bool operator==(const LayoutEvent&, const LayoutEvent&) = default;
};

using LayoutEventSender = Sender<LayoutEvent>;

}  // namespace torvu
