#pragma once

// A shared widget handle: tooltips and context menus are kept this way, so one menu can serve
// several widgets, and the widget is removed (by a Remove message) when the last holder lets go.
#include <memory>
#include <optional>
#include <string>

#include "torvu-core/pool/handle.hpp"
#include "torvu-core/reflect/reflector.hpp"
#include "torvu-core/visitor/visit_shared.hpp"
#include "torvu-graph/channel.hpp"
#include "torvu-ui/message.hpp"

namespace torvu {

using UiMessageSender = Sender<UiMessage>;

struct RcUiNodeHandleInner {
  Handle<UiNode> handle;
  std::optional<UiMessageSender> sender;

  RcUiNodeHandleInner() = default;
  RcUiNodeHandleInner(Handle<UiNode> handle, std::optional<UiMessageSender> sender)
      : handle(handle), sender(std::move(sender)) {}
  RcUiNodeHandleInner(const RcUiNodeHandleInner&) = delete;
  RcUiNodeHandleInner& operator=(const RcUiNodeHandleInner&) = delete;
  // Queues the widget's removal; without a sender it only warns.
  ~RcUiNodeHandleInner();

  // The node handle under `name`; reading takes the UI message sender from the blackboard.
  VisitResult visit(std::string_view name, Visitor& visitor);
};

class RcUiNodeHandle {
 public:
  RcUiNodeHandle() = default;
  RcUiNodeHandle(Handle<UiNode> handle, UiMessageSender sender);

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
};

}  // namespace torvu

namespace torvu {
// Shown as a value of its own; the shared record is not walked.
template <>
struct Reflector<RcUiNodeHandle> : OpaqueReflector {
  static constexpr std::string_view type_name_text = "torvu_ui::RcUiNodeHandle";
  static constexpr std::string_view assembly_name_text = "torvu-ui";
  static void fmt(const RcUiNodeHandle& h, std::string& out, bool alternate) { out += h.debug(alternate); }
};
}  // namespace torvu
