#pragma once

// A shared widget handle: tooltips and context menus are kept this way, so one menu can serve
// several widgets, and the widget is removed (by a Remove message) when the last holder lets go.
#include <memory>
#include <optional>
#include <string>

#include "torvu-core/pool/handle.hpp"
#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/reflect/cells.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/visitor/visit_shared.hpp"
#include "torvu-graph/channel.hpp"
#include "torvu-ui/message.hpp"

namespace torvu {

using UiMessageSender = Sender<UiMessage>;

// The node type's reflected name, known before `UiNode` is: the handles below and in `widget.hpp`
// name their type through it, and `Reflector<UiNode>` (in `control.hpp`) answers the same text.
inline constexpr std::string_view kUiNodeTypeName = "torvu_ui::UiNode";
template <>
struct reflect_detail::TypeNamePart<UiNode> {
  static constexpr std::string_view text = kUiNodeTypeName;
};

struct RcUiNodeHandleInner {
  Handle<UiNode> handle;
  std::optional<UiMessageSender> sender;
  // Set on a record made to hold `handle` without a sender: its release warns even for the empty
  // handle. A blank widget's record (empty, never read) stays silent.
  bool warns_when_empty = false;

  RcUiNodeHandleInner() = default;
  RcUiNodeHandleInner(Handle<UiNode> handle, std::optional<UiMessageSender> sender)
      : handle(handle), sender(std::move(sender)) {}
  RcUiNodeHandleInner(const RcUiNodeHandleInner&) = delete;
  RcUiNodeHandleInner& operator=(const RcUiNodeHandleInner&) = delete;
  // Queues the widget's removal; without a sender it only warns.
  ~RcUiNodeHandleInner();

  // The node handle under `name`; reading takes the UI message sender from the blackboard.
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(RcUiNodeHandleInner, "torvu_ui::RcUiNodeHandleInner", "torvu-ui", TORVU_FIELD(handle))
};

// Not copyable (dropping a copy would remove the widget): reflected copies are absent. `set`
// exchanges handle, sender and warning flag with the offered record.
template <>
struct Reflector<RcUiNodeHandleInner> : RecordReflector<RcUiNodeHandleInner> {
  static SetResult set(RcUiNodeHandleInner& self, ReflectBox value);
};

class RcUiNodeHandle {
 public:
  RcUiNodeHandle() = default;
  RcUiNodeHandle(Handle<UiNode> handle, UiMessageSender sender);
  // A new record holding `handle` and no sender: letting go of it removes nothing and warns, the
  // empty handle included ("... shared handle 0:0 ...").
  explicit RcUiNodeHandle(Handle<UiNode> handle);
  // A record of its own naming `handle` without a sender (what a widget read from a file starts
  // from, before its saved record is read into it): letting go of it removes nothing.
  static RcUiNodeHandle unattached(Handle<UiNode> handle = Handle<UiNode>::NONE);

  // Read under the shared record's lock (10 s).
  Handle<UiNode> handle() const;
  usize use_count() const { return static_cast<usize>(inner_.use_count()); }
  bool same_record(const RcUiNodeHandle& other) const { return inner_ == other.inner_; }

  // By the handles they hold, each read under its own lock.
  friend bool operator==(const RcUiNodeHandle& a, const RcUiNodeHandle& b);

  // "RcUiNodeHandle - 3:1 with 2 uses\n"
  std::string debug(bool alternate = false) const;
  // Region `name` holding the shared record as "0", saved once per visitor.
  VisitResult visit(std::string_view name, Visitor& visitor);

 private:
  std::shared_ptr<Locked<RcUiNodeHandleInner>> inner_;

 public:
  // The shared record as "0"; copies of a subtree share it, so walks that remap handles skip
  // RcUiNodeHandle as they skip resources.
  TORVU_REFLECT(RcUiNodeHandle, "torvu_ui::RcUiNodeHandle", "torvu-ui", TORVU_FIELD_NAMED("0", inner_))
};

}  // namespace torvu
