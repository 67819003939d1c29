/*
 * Turns widget messages that reach a node into parameter changes on a blending state machine. A
 * message is first reduced to an EventKind, which keeps a button or key where there is one and
 * nothing else. The provider then takes the first action whose kind equals it and stores that
 * action's value under its parameter name in the machine behind the absm handle. Nothing here
 * evaluates the machine; the new value waits there for its next update. Kinds and actions also
 * load and save through a Visitor, with the numeric case id as the saved form of a kind.
 */
#include "torvu-ui/absm/event_provider.hpp"

#include <fmt/format.h>

#include "inspector/value_of_impl.hpp"
#include "torvu-core/variable/inheritable_visit.hpp"
#include "torvu-ui/absm/state_machine.hpp"
#include "torvu-ui/user_interface.hpp"
#include "torvu-ui/widget_message.hpp"

namespace torvu::ui {

namespace event_provider_cpp {

// debug() indexes this table with id(), so its order has to follow the case ids; a case inserted
// in one list but not here would print the later kinds under wrong names. A surplus name fails to
// compile, but a name too few only leaves an empty entry at the end.
constexpr std::string_view kCaseNames[EventKind::kCount] = {
    "MouseEnter",   "MouseLeave", "MouseMove",  "MouseDown",      "MouseUp",
    "MouseWheel",   "KeyDown",    "KeyUp",      "Focus",          "Unfocus",
    "TouchStarted", "TouchEnded", "TouchMoved", "TouchCancelled", "DoubleTap"};

// Turns a runtime id into a compile-time variant index. The fold compares id with 0, 1, 2 and so
// on, and || stops at the first match, so id 3 makes four comparisons and builds the case at index
// 3. Cases are built without arguments, so a button or key starts at its default. An id that
// matches nothing leaves the result empty.
template <usize... I>
std::optional<EventKind> make_case(u32 id, std::index_sequence<I...>) {
  std::optional<EventKind> made;
  ((id == I ? (made = EventKind(EventKind::Cases(std::in_place_index<I>)), true) : false) || ...);
  return made;
}

}  // namespace event_provider_cpp

using namespace event_provider_cpp;

// Valid ids run from 0 to kCount - 1. Any other gives nullopt, which visit() reports as an error.
std::optional<EventKind> EventKind::from_id(u32 id) {
  return make_case(id, std::make_index_sequence<kCount>());
}

// A move or wheel message becomes a bare kind, so an action on it fires whatever else the message
// carried. Message types without a branch here give nullopt, and the provider ignores them.
std::optional<EventKind> EventKind::of_message(const WidgetMessage& message) {
  using M = WidgetMessage;
  return std::visit(
      [](const auto& c) -> std::optional<EventKind> {
        using C = std::decay_t<decltype(c)>;
        // The chain must stay if constexpr: c.button and c.key exist only in some message types,
        // and a plain if would have to compile them for every type.
        if constexpr (std::is_same_v<C, M::MouseDown>)
          return EventKind(MouseDown{c.button});
        else if constexpr (std::is_same_v<C, M::MouseUp>)
          return EventKind(MouseUp{c.button});
        else if constexpr (std::is_same_v<C, M::MouseMove>)
          return EventKind(MouseMove{});
        else if constexpr (std::is_same_v<C, M::MouseWheel>)
          return EventKind(MouseWheel{});
        else if constexpr (std::is_same_v<C, M::MouseLeave>)
          return EventKind(MouseLeave{});
        else if constexpr (std::is_same_v<C, M::MouseEnter>)
          return EventKind(MouseEnter{});
        else if constexpr (std::is_same_v<C, M::KeyDown>)
          return EventKind(KeyDown{c.key});
        else if constexpr (std::is_same_v<C, M::KeyUp>)
          return EventKind(KeyUp{c.key});
        else if constexpr (std::is_same_v<C, M::Focus>)
          return EventKind(Focus{});
        else if constexpr (std::is_same_v<C, M::Unfocus>)
          return EventKind(Unfocus{});
        else if constexpr (std::is_same_v<C, M::TouchStarted>)
          return EventKind(TouchStarted{});
        else if constexpr (std::is_same_v<C, M::TouchEnded>)
          return EventKind(TouchEnded{});
        else if constexpr (std::is_same_v<C, M::TouchMoved>)
          return EventKind(TouchMoved{});
        else if constexpr (std::is_same_v<C, M::TouchCancelled>)
          return EventKind(TouchCancelled{});
        else if constexpr (std::is_same_v<C, M::DoubleTap>)
          return EventKind(DoubleTap{});
        else
          return std::nullopt;
      },
      message.value);
}

std::string EventKind::debug() const {
  std::string out(kCaseNames[id()]);
  // get_if gives null for the cases not held, so at most one of these four lines adds a payload;
  // the other kinds print as the bare name.
  if (const auto* c = std::get_if<MouseDown>(&cases_)) out += "(" + c->button.debug() + ")";
  if (const auto* c = std::get_if<MouseUp>(&cases_)) out += "(" + c->button.debug() + ")";
  if (const auto* c = std::get_if<KeyDown>(&cases_)) out += fmt::format("({})", as_ref(c->key));
  if (const auto* c = std::get_if<KeyUp>(&cases_)) out += fmt::format("({})", as_ref(c->key));
  return out;
}

// The id is visited before the payload, because when reading it decides which case the payload
// belongs to.
VisitResult EventKind::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  u32 id_value = id();
  TORVU_VISIT_TRY(torvu::visit("Id", id_value, visitor));
  // When reading, the whole case is replaced by a default one of the loaded id, so the payload
  // below is read into the right type and nothing of the old kind survives. An unknown id returns
  // before cases_ is touched.
  if (visitor.is_reading()) {
    std::optional<EventKind> made = from_id(id_value);
    if (!made)
      return std::unexpected(
          VisitError::user(fmt::format("Unknown ID for type `EventKind`: `{}`", id_value)));
    cases_ = made->cases_;
  }
  // The payload goes under "0" beside "Id". Kinds without one fall through, and their id alone is
  // saved.
  if (auto* c = std::get_if<MouseDown>(&cases_)) return c->button.visit("0", visitor);
  if (auto* c = std::get_if<MouseUp>(&cases_)) return c->button.visit("0", visitor);
  if (auto* c = std::get_if<KeyDown>(&cases_)) return torvu::visit("0", c->key, visitor);
  if (auto* c = std::get_if<KeyUp>(&cases_)) return torvu::visit("0", c->key, visitor);
  return {};
}

VisitResult EventAction::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(kind.visit("Kind", visitor));
  TORVU_VISIT_TRY(torvu::visit("ParameterName", parameter_name, visitor));
  return parameter_value.visit("ParameterValue", visitor);
}

void AbsmEventProvider::handle_routed_message(UserInterface& ui, UiMessage& message) {
  // The base widget handles the message first, whether or not an action matches it.
  widget.handle_routed_message(ui, message);
  const WidgetMessage* event = message.data<WidgetMessage>();
  if (event == nullptr) return;
  const std::optional<EventKind> kind = EventKind::of_message(*event);
  if (!kind) return;
  const std::vector<EventAction>& list = actions.get();
  // The first match wins: with two actions of the same kind, the second is never reached, so one
  // event sets at most one parameter.
  const auto action =
      std::find_if(list.begin(), list.end(), [&](const EventAction& a) { return a.kind == *kind; });
  if (action == list.end()) return;
  // The handle is resolved anew for each event, so a machine that is unset or has been removed
  // just makes the event do nothing.
  UiNode* node = ui.try_get_mut(absm.get());
  if (node == nullptr) return;
  AnimationBlendingStateMachine* state_machine = node->query_component_mut<AnimationBlendingStateMachine>();
  if (state_machine == nullptr) return;
  // The silent accessor is used for the write, so the modified mark is set by hand. A parameter
  // set by an event thus counts as an edit of the machine, unlike its own playing in
  // AnimationBlendingStateMachine::update.
  state_machine->machine.mark_modified();
  state_machine->machine.get_value_mut_silent().parameters_mut().set(action->parameter_name,
                                                                     action->parameter_value);
}

std::optional<AnyRef> AbsmEventProvider::query_component_ref(TypeId type) const {
  if (type == TypeId::of<AbsmEventProvider>()) return AnyRef{this, type};
  return std::nullopt;
}

std::optional<AnyMut> AbsmEventProvider::query_component_mut(TypeId type) {
  if (type == TypeId::of<AbsmEventProvider>()) return AnyMut{this, type};
  return std::nullopt;
}

VisitResult AbsmEventProvider::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  TORVU_VISIT_TRY(actions.visit("Actions", visitor));
  return absm.visit("Absm", visitor);
}

WidgetConstructor AbsmEventProvider::constructor() {
  return WidgetConstructor::of<AbsmEventProvider>()
      .with_variant("Absm Event Provider",
                    [](UserInterface& ui) {
                      return VariantResult<UiNode>::handle(
                          AbsmEventProviderBuilder(WidgetBuilder().with_name("Absm Event Provider"))
                              .build(BuildContext(ui)));
                    })
      .with_group("Animation");
}

// Consumes the builder: the widget builder and the actions are moved out. The absm handle is
// stored unchecked, as it is resolved only when an event arrives. No update is requested here,
// since the provider works from messages alone.
Handle<UiNode> AbsmEventProviderBuilder::build(const BuildContext& ctx) && {
  AbsmEventProvider provider(std::move(widget_builder_).build(ctx));
  provider.actions = InheritableVariable<std::vector<EventAction>>(std::move(actions_));
  provider.absm = InheritableVariable<Handle<UiNode>>(absm_);
  return ctx.add(std::move(provider));
}

}  // namespace torvu::ui

namespace torvu {
TORVU_INSTANTIATE_WIDGET(ui::AbsmEventProvider)
// The inspector's value family takes these tables from here (inspector/value_table.hpp): this
// unit builds them anyway, and the family's unit then builds none of their field graphs.
template const ReflectVTable* inspector::value_table<ui::EventAction>();
template const ReflectVTable* inspector::value_table<ui::EventKind>();
template const ReflectVTable* inspector::value_table<MouseButton>();

}  // namespace torvu
