/*
 * A closed set of 56 message cases, each a small aggregate with its own payload and equality, held
 * in one variant by value. A sender builds a case and the implicit constructor wraps it; a
 * receiver asks which case is held with `is` or fetches the payload with `as`. The position of a
 * case in the variant is its number, which `kind` returns and `widget_message_name` takes, so the
 * order of the list is part of the interface. Heavier operations on the whole message (compare,
 * debug text) are only declared here.
 */
#pragma once

// The message every widget understands: property requests (sent to the widget) and input
// reports (posted by the user interface). The case number is the variant's discriminant.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <glm/mat3x3.hpp>
#include <glm/vec2.hpp>

#include "torvu-ui/alignment.hpp"
#include "torvu-ui/brush.hpp"
#include "torvu-ui/input.hpp"
#include "torvu-ui/key_code.hpp"
#include "torvu-ui/message.hpp"
#include "torvu-ui/rc_handle.hpp"
#include "torvu-ui/style.hpp"
#include "torvu-ui/thickness.hpp"

namespace torvu {

// A forward declaration is enough: the comparator signature takes it by const reference, which
// works with an incomplete type.
class UserInterface;

// The underlying type is signed so that Less can hold -1.
enum class Ordering : i8 { Less = -1, Equal = 0, Greater = 1 };

// A shared comparator of two child handles; compared by identity.
struct SortingPredicate {
  // Copies of the predicate, and so copies of a message holding it, share this one callable and
  // any state it captured. A default-built predicate holds null, so test the pointer before
  // calling through it.
  std::shared_ptr<std::function<Ordering(Handle<UiNode>, Handle<UiNode>, const UserInterface&)>> compare;

  // Each call allocates a new callable, so two predicates made from the same lambda are unequal,
  // while a predicate and its copy are equal. `f` is taken by value, so `decltype(f)` is the plain
  // `std::function` type and not a reference.
  static SortingPredicate make(std::function<Ordering(Handle<UiNode>, Handle<UiNode>, const UserInterface&)> f) {
    return SortingPredicate{std::make_shared<decltype(f)>(std::move(f))};
  }
  // `std::function` has no equality between two callables, so the shared pointers are compared
  // instead. Without this operator the defaulted compare of SortChildren would be deleted. Two
  // null predicates are equal.
  friend bool operator==(const SortingPredicate& a, const SortingPredicate& b) { return a.compare == b.compare; }
};

// A new case needs its struct with an equality operator, a place in `Cases`, a new count in the
// assertion and a name in `widget_message_name`. There is no default constructor, so a message has
// to be built from a case.
struct WidgetMessage {
  struct MouseDown { glm::vec2 pos{0.0f}; MouseButton button; friend bool operator==(const MouseDown&, const MouseDown&) = default; };
  struct MouseUp { glm::vec2 pos{0.0f}; MouseButton button; friend bool operator==(const MouseUp&, const MouseUp&) = default; };
  struct MouseMove { glm::vec2 pos{0.0f}; MouseState state; friend bool operator==(const MouseMove&, const MouseMove&) = default; };
  struct MouseWheel { glm::vec2 pos{0.0f}; f32 amount = 0.0f; friend bool operator==(const MouseWheel&, const MouseWheel&) = default; };
  // Cases without fields still need the operator, since the variant's compare requires it of each
  // alternative; two of them are always equal.
  struct MouseLeave { friend bool operator==(const MouseLeave&, const MouseLeave&) = default; };
  struct MouseEnter { friend bool operator==(const MouseEnter&, const MouseEnter&) = default; };
  struct Text { std::string text; friend bool operator==(const Text&, const Text&) = default; };
  struct KeyDown { KeyCode key = KeyCode::Unknown; friend bool operator==(const KeyDown&, const KeyDown&) = default; };
  struct KeyUp { KeyCode key = KeyCode::Unknown; friend bool operator==(const KeyUp&, const KeyUp&) = default; };
  struct Focus { friend bool operator==(const Focus&, const Focus&) = default; };
  struct Unfocus { friend bool operator==(const Unfocus&, const Unfocus&) = default; };
  struct DragStarted { Handle<UiNode> node; friend bool operator==(const DragStarted&, const DragStarted&) = default; };
  struct DragOver { Handle<UiNode> node; friend bool operator==(const DragOver&, const DragOver&) = default; };
  struct Drop { Handle<UiNode> node; friend bool operator==(const Drop&, const Drop&) = default; };
  struct Topmost { friend bool operator==(const Topmost&, const Topmost&) = default; };
  struct Lowermost { friend bool operator==(const Lowermost&, const Lowermost&) = default; };
  struct Unlink { friend bool operator==(const Unlink&, const Unlink&) = default; };
  struct Remove { friend bool operator==(const Remove&, const Remove&) = default; };
  struct LinkWith { Handle<UiNode> parent; friend bool operator==(const LinkWith&, const LinkWith&) = default; };
  struct LinkWithReverse { Handle<UiNode> parent; friend bool operator==(const LinkWithReverse&, const LinkWithReverse&) = default; };
  // Equality depends on order and length: children {a, b} and {b, a} are different messages.
  struct ReplaceChildren { std::vector<Handle<UiNode>> children; friend bool operator==(const ReplaceChildren&, const ReplaceChildren&) = default; };
  struct Background { StyledProperty<Brush> brush; friend bool operator==(const Background&, const Background&) = default; };
  struct Foreground { StyledProperty<Brush> brush; friend bool operator==(const Foreground&, const Foreground&) = default; };
  struct Name { std::string name; friend bool operator==(const Name&, const Name&) = default; };
  // Floats compare exactly, here and in the vector and matrix cases: Width{10.0f} differs from
  // Width{10.001f}, and a NaN width is unequal even to itself.
  struct Width { f32 value = 0.0f; friend bool operator==(const Width&, const Width&) = default; };
  struct Height { f32 value = 0.0f; friend bool operator==(const Height&, const Height&) = default; };
  // The `::torvu::` is required: inside this struct the bare name means the message case itself,
  // not the alignment enum. The same holds for HorizontalAlignment below.
  struct VerticalAlignment { ::torvu::VerticalAlignment value{}; friend bool operator==(const VerticalAlignment&, const VerticalAlignment&) = default; };
  struct HorizontalAlignment { ::torvu::HorizontalAlignment value{}; friend bool operator==(const HorizontalAlignment&, const HorizontalAlignment&) = default; };
  struct MaxSize { glm::vec2 value{0.0f}; friend bool operator==(const MaxSize&, const MaxSize&) = default; };
  struct MinSize { glm::vec2 value{0.0f}; friend bool operator==(const MinSize&, const MinSize&) = default; };
  struct Row { usize value = 0; friend bool operator==(const Row&, const Row&) = default; };
  struct Column { usize value = 0; friend bool operator==(const Column&, const Column&) = default; };
  struct Margin { ::torvu::Thickness value; friend bool operator==(const Margin&, const Margin&) = default; };
  // The flag cases start at false, so an empty `Visibility{}` or `Enabled{}` carries false; pass
  // the value explicitly to send true.
  struct HitTestVisibility { bool value = false; friend bool operator==(const HitTestVisibility&, const HitTestVisibility&) = default; };
  struct Visibility { bool value = false; friend bool operator==(const Visibility&, const Visibility&) = default; };
  struct ZIndex { usize value = 0; friend bool operator==(const ZIndex&, const ZIndex&) = default; };
  struct DesiredPosition { glm::vec2 value{0.0f}; friend bool operator==(const DesiredPosition&, const DesiredPosition&) = default; };
  struct Align {
    // The alignment types below are qualified because their bare names would find the nested
    // message cases.
    Handle<UiNode> relative_to;
    ::torvu::HorizontalAlignment horizontal_alignment{};
    ::torvu::VerticalAlignment vertical_alignment{};
    ::torvu::Thickness margin;
    friend bool operator==(const Align&, const Align&) = default;
  };
  struct Enabled { bool value = false; friend bool operator==(const Enabled&, const Enabled&) = default; };
  struct Center { friend bool operator==(const Center&, const Center&) = default; };
  struct AdjustPositionToFit { friend bool operator==(const AdjustPositionToFit&, const AdjustPositionToFit&) = default; };
  // An empty optional is a value of its own, here and in the other optional payloads:
  // Opacity{nullopt} and Opacity{0.0f} are unequal, so test before dereferencing.
  struct Cursor { std::optional<CursorIcon> value; friend bool operator==(const Cursor&, const Cursor&) = default; };
  struct Opacity { std::optional<f32> value; friend bool operator==(const Opacity&, const Opacity&) = default; };
  // `glm::mat3{1.0f}` puts 1 on the diagonal only, so the default is the identity and not a matrix
  // of ones.
  struct LayoutTransform { glm::mat3 value{1.0f}; friend bool operator==(const LayoutTransform&, const LayoutTransform&) = default; };
  struct RenderTransform { glm::mat3 value{1.0f}; friend bool operator==(const RenderTransform&, const RenderTransform&) = default; };
  struct DoubleClick { MouseButton button; friend bool operator==(const DoubleClick&, const DoubleClick&) = default; };
  struct ContextMenu { std::optional<RcUiNodeHandle> menu; friend bool operator==(const ContextMenu&, const ContextMenu&) = default; };
  struct Tooltip { std::optional<RcUiNodeHandle> tooltip; friend bool operator==(const Tooltip&, const Tooltip&) = default; };
  struct TouchStarted { glm::vec2 pos{0.0f}; std::optional<Force> force; u64 id = 0; friend bool operator==(const TouchStarted&, const TouchStarted&) = default; };
  // Unlike TouchStarted and TouchMoved, the ended and cancelled cases carry no force.
  struct TouchEnded { glm::vec2 pos{0.0f}; u64 id = 0; friend bool operator==(const TouchEnded&, const TouchEnded&) = default; };
  struct TouchMoved { glm::vec2 pos{0.0f}; std::optional<Force> force; u64 id = 0; friend bool operator==(const TouchMoved&, const TouchMoved&) = default; };
  struct TouchCancelled { glm::vec2 pos{0.0f}; u64 id = 0; friend bool operator==(const TouchCancelled&, const TouchCancelled&) = default; };
  struct DoubleTap { glm::vec2 pos{0.0f}; std::optional<Force> force; u64 id = 0; friend bool operator==(const DoubleTap&, const DoubleTap&) = default; };
  struct SortChildren { SortingPredicate predicate; friend bool operator==(const SortChildren&, const SortChildren&) = default; };
  struct Style { StyleResource style; friend bool operator==(const Style&, const Style&) = default; };
  struct ResetVisual { friend bool operator==(const ResetVisual&, const ResetVisual&) = default; };

  using Cases = std::variant<MouseDown, MouseUp, MouseMove, MouseWheel, MouseLeave, MouseEnter, Text, KeyDown, KeyUp,
                             Focus, Unfocus, DragStarted, DragOver, Drop, Topmost, Lowermost, Unlink, Remove, LinkWith,
                             LinkWithReverse, ReplaceChildren, Background, Foreground, Name, Width, Height,
                             VerticalAlignment, HorizontalAlignment, MaxSize, MinSize, Row, Column, Margin,
                             HitTestVisibility, Visibility, ZIndex, DesiredPosition, Align, Enabled, Center,
                             AdjustPositionToFit, Cursor, Opacity, LayoutTransform, RenderTransform, DoubleClick,
                             ContextMenu, Tooltip, TouchStarted, TouchEnded, TouchMoved, TouchCancelled, DoubleTap,
                             SortChildren, Style, ResetVisual>;
  // Catches a case added or dropped, but not two swapped. Appending keeps the numbers 0 to 55;
  // inserting one after MouseDown would turn MouseUp from 1 into 2 and shift all that follow.
  static_assert(std::variant_size_v<Cases> == 56);

  // If an assignment throws midway the variant can be left without a value; `as` then gives null,
  // `is` gives false, and `kind` narrows the variant's npos index to 255.
  Cases value;

  // Implicit, so a bare case such as `WidgetMessage::Width{10.0f}` can be passed where a message
  // is expected. The constraint leaves copying and moving to the ordinary constructors; it does
  // not check that C is a case, which the variant's initialiser decides.
  template <class C>
    requires(!std::is_same_v<std::remove_cvref_t<C>, WidgetMessage>)
  WidgetMessage(C c) : value(std::move(c)) {}  // NOLINT: each case is a message

  // The discriminant (0 MouseDown ... 55 ResetVisual).
  u8 kind() const { return static_cast<u8>(value.index()); }
  template <class C>
  const C* as() const {
    // Null when another case is held. The pointer refers into this message, so it must not outlive
    // it or an assignment to `value`. A type that is not in `Cases` fails to compile.
    return std::get_if<C>(&value);
  }
  template <class C>
  bool is() const {
    return std::holds_alternative<C>(value);
  }

  // Align, Center and AdjustPositionToFit.
  bool need_perform_layout() const;
  // Defaulted in widget_message.cpp: defaulted in the class, every unit that reads or sends the
  // message (both ask whether it compares) built the compare of all 56 cases.
  friend bool operator==(const WidgetMessage&, const WidgetMessage&);
  // The variant name and its payload: "Width(10.0)", "MouseDown { pos: [1.0, 2.0], button: Left }".
  std::string debug() const;
};

// The case names in discriminant order.
std::string_view widget_message_name(u8 kind);

}  // namespace torvu
