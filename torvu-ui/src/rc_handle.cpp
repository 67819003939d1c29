/*
 * Ties a node's life to a shared record: when the last holder lets go, the record's destructor
 * sends the node a Remove message. Reading takes the handle from the saved data and the sender
 * from the visitor's blackboard. It also lists the record there if a list is present, so that a
 * failed load can detach what it read.
 */
#include "torvu-ui/rc_handle.hpp"

#include <fmt/format.h>

#include "torvu-core/log.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-ui/widget_message.hpp"
#include "rc_handle_reads.hpp"

namespace torvu {

RcUiNodeHandleInner::~RcUiNodeHandleInner() {
  // A blank widget's record (empty, never read) has nothing to remove and nothing to say.
  if (handle.is_none() && !warns_when_empty) return;
  if (!sender) {
    Log::warn(fmt::format("There's no message sender for shared handle {}. The object won't be destroyed.", handle));
    return;
  }
  // A closed channel means the user interface is gone already.
  (void)sender->send(UiMessage::to_widget(handle, WidgetMessage(WidgetMessage::Remove{})));
}

// The destructor's silent early return needs both an empty handle and a cleared flag; dropping the
// sender alone would make it log a warning.
void detach_sender(RcUiNodeHandleInner& record) {
  record.sender.reset();
  record.handle = Handle<UiNode>::NONE;
  record.warns_when_empty = false;
}

VisitResult RcUiNodeHandleInner::visit(std::string_view name, Visitor& visitor) {
  TORVU_VISIT_TRY(handle.visit(name, visitor));
  if (visitor.is_reading()) {
    // The sender is not part of the saved form, so it must be on the blackboard before reading
    // starts; writing needs none.
    const auto ui_sender = visitor.blackboard().get<UiMessageSender>();
    if (!ui_sender) panic("Ui message sender must be provided for correct deserialization!");
    sender = *ui_sender;
  }
  return {};
}

SetResult Reflector<RcUiNodeHandleInner>::set(RcUiNodeHandleInner& self, ReflectBox value) {
  if (value.type_id() != TypeId::of<RcUiNodeHandleInner>()) return std::unexpected(std::move(value));
  auto& offered = *static_cast<RcUiNodeHandleInner*>(value.get_mut().data());
  // Swapping hands the old handle and sender back in the box, whose destruction then requests the
  // old node's removal. Plain assignment would lose that handle without a Remove.
  std::swap(self.handle, offered.handle);
  std::swap(self.sender, offered.sender);
  std::swap(self.warns_when_empty, offered.warns_when_empty);
  return value;
}

RcUiNodeHandle::RcUiNodeHandle(Handle<UiNode> handle, UiMessageSender sender)
    : inner_(std::make_shared<Locked<RcUiNodeHandleInner>>()) {
  auto guard = inner_->lock();
  guard->handle = handle;
  guard->sender = std::move(sender);
}

RcUiNodeHandle::RcUiNodeHandle(Handle<UiNode> handle) : inner_(std::make_shared<Locked<RcUiNodeHandleInner>>()) {
  auto guard = inner_->lock();
  guard->handle = handle;
  guard->warns_when_empty = true;
}

RcUiNodeHandle RcUiNodeHandle::unattached(Handle<UiNode> handle) {
  RcUiNodeHandle out;
  out.inner_ = std::make_shared<Locked<RcUiNodeHandleInner>>();
  out.inner_->lock()->handle = handle;
  return out;
}

Handle<UiNode> RcUiNodeHandle::handle() const {
  // A holder without a record reads as NONE, so it compares equal to one whose record holds NONE.
  if (!inner_) return Handle<UiNode>::NONE;
  return inner_->lock()->handle;
}

bool operator==(const RcUiNodeHandle& a, const RcUiNodeHandle& b) {
  // Each record is locked on its own: never both at once.
  const Handle<UiNode> first = a.handle();
  return first == b.handle();
}

std::string RcUiNodeHandle::debug(bool) const {
  const Handle<UiNode> h = handle();
  return fmt::format("RcUiNodeHandle - {}:{} with {} uses\n", h.index(), h.generation(), use_count());
}

VisitResult RcUiNodeHandle::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("0", inner_, visitor));
  if (visitor.is_reading()) {
    // The list keeps weak pointers, so being listed neither delays a record's release nor adds to
    // its use count.
    if (const auto reads = visitor.blackboard().get<RcUiNodeHandleReads>()) reads->records.emplace_back(inner_);
  }
  return {};
}

void RcUiNodeHandleReads::detach_all() {
  for (const auto& weak : records) {
    // The strong pointer keeps the record alive until its lock is released, even if the other
    // holders let go meanwhile.
    if (const auto record = weak.lock()) detach_sender(*record->lock());
  }
  records.clear();
}

}  // namespace torvu
