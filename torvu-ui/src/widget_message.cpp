/*
 * Renders widget messages as text and tells which of them ask for a layout pass. The kind number
 * of a message picks its name from a table, and a visitor then chooses at compile time whether the
 * payload prints as a record with named fields, as a tuple or as the bare name. Each payload field
 * is turned into a string by overload resolution on its type. The numbering of the kinds and the
 * order of the table must therefore stay in step, as nothing but the position links a name to its
 * kind.
 */
#include "torvu-ui/widget_message.hpp"

#include <array>

#include <fmt/format.h>

#include "ui_text.hpp"

namespace torvu {

namespace widget_message_cpp {

// The position in the array is the kind number. The size is written out, so one name too many
// fails to compile, while one too few leaves an empty name at the end and no error.
constexpr std::array<std::string_view, 56> kNames{
    "MouseDown", "MouseUp", "MouseMove", "MouseWheel", "MouseLeave", "MouseEnter", "Text", "KeyDown", "KeyUp",
    "Focus", "Unfocus", "DragStarted", "DragOver", "Drop", "Topmost", "Lowermost", "Unlink", "Remove", "LinkWith",
    "LinkWithReverse", "ReplaceChildren", "Background", "Foreground", "Name", "Width", "Height",
    "VerticalAlignment", "HorizontalAlignment", "MaxSize", "MinSize", "Row", "Column", "Margin",
    "HitTestVisibility", "Visibility", "ZIndex", "DesiredPosition", "Align", "Enabled", "Center",
    "AdjustPositionToFit", "Cursor", "Opacity", "LayoutTransform", "RenderTransform", "DoubleClick", "ContextMenu",
    "Tooltip", "TouchStarted", "TouchEnded", "TouchMoved", "TouchCancelled", "DoubleTap", "SortChildren", "Style",
    "ResetVisual"};

using ui_text::float_text;
using ui_text::vec2_text;

// The string goes between the quotes as it stands, without escaping, so a quote inside it appears
// unchanged in the result.
std::string text_of(const std::string& s) { return fmt::format("\"{}\"", s); }
std::string text_of(bool v) { return v ? "true" : "false"; }
std::string text_of(usize v) { return std::to_string(v); }
std::string text_of(u64 v) { return std::to_string(v); }
std::string text_of(f32 v) { return float_text(v); }
std::string text_of(glm::vec2 v) { return vec2_text(v); }
std::string text_of(const glm::mat3& m) { return ui_text::mat3_text(m); }
std::string text_of(Handle<UiNode> h) { return fmt::format("{}", h); }
std::string text_of(KeyCode k) { return std::string(as_ref(k)); }
std::string text_of(const MouseButton& b) { return b.debug(); }
std::string text_of(const MouseState& s) { return s.debug(); }
std::string text_of(const Thickness& t) {
  return fmt::format("Thickness {{ left: {}, top: {}, right: {}, bottom: {} }}", float_text(t.left),
                     float_text(t.top), float_text(t.right), float_text(t.bottom));
}
// Serves the enums that have no overload of their own: a plain function taking the same type is
// preferred over this template.
template <class E>
  requires std::is_enum_v<E>
std::string text_of(E e) {
  std::string out;
  Reflector<E>::fmt(e, out, false);
  return out;
}
std::string text_of(const StyledProperty<Brush>& b) { return b.debug(); }
std::string text_of(const RcUiNodeHandle& h) { return h.debug(); }
std::string text_of(const Force& f) { return f.debug(); }
std::string text_of(const StyleResource& s) { return s.debug(); }
// The name in the inner call is looked up here, where the template is defined, so it finds the
// overloads above and not those below. A new overload for a type that is held in an optional must
// stand before this one.
template <class T>
std::string text_of(const std::optional<T>& o) {
  return o ? "Some(" + text_of(*o) + ")" : std::string("None");
}
// An empty list gives "[]". The comma goes before each element but the first, so none trails at
// the end.
std::string text_of(const std::vector<Handle<UiNode>>& list) {
  std::string out = "[";
  for (usize i = 0; i < list.size(); ++i) out += (i ? ", " : "") + text_of(list[i]);
  return out + "]";
}

}  // namespace widget_message_cpp

// Kinds from 56 up give "?" instead of reading past the table. The kind is unsigned, so one
// comparison covers the range.
std::string_view widget_message_name(u8 kind) {
  return kind < widget_message_cpp::kNames.size() ? widget_message_cpp::kNames[kind] : std::string_view("?");
}

bool operator==(const WidgetMessage&, const WidgetMessage&) = default;

// Only these three kinds answer true. Messages that carry a size or a margin, such as Width,
// answer false here.
bool WidgetMessage::need_perform_layout() const { return is<Align>() || is<Center>() || is<AdjustPositionToFit>(); }

std::string WidgetMessage::debug() const {
  using namespace widget_message_cpp;
  // Fetched before the visit because the payload types carry no name of their own; both helpers
  // below capture it.
  const std::string_view name = widget_message_name(kind());
  return std::visit(
      [&](const auto& c) -> std::string {
        using C = std::decay_t<decltype(c)>;
        // Gives the form "Name { a: 1, b: 2 }". The field order in the text is the order of the
        // list at the call.
        const auto record = [&](std::initializer_list<std::pair<std::string_view, std::string>> fields) {
          std::string out = std::string(name) + " {";
          bool first = true;
          for (const auto& [field, value] : fields) {
            out += first ? " " : ", ";
            out += fmt::format("{}: {}", field, value);
            first = false;
          }
          return out + " }";
        };
        // For payloads of one value, whose field name is left out: the name Row and the value 3
        // give "Row(3)".
        const auto tuple = [&](const std::string& value) { return fmt::format("{}({})", name, value); };
        // The chain must stay "if constexpr": a discarded branch is not instantiated, so c.button
        // need not exist in the other payload types. With a plain "if" each branch would have to
        // compile for each type.
        if constexpr (std::is_same_v<C, MouseDown> || std::is_same_v<C, MouseUp>) {
          return record({{"pos", text_of(c.pos)}, {"button", text_of(c.button)}});
        } else if constexpr (std::is_same_v<C, MouseMove>) {
          return record({{"pos", text_of(c.pos)}, {"state", text_of(c.state)}});
        } else if constexpr (std::is_same_v<C, MouseWheel>) {
          return record({{"pos", text_of(c.pos)}, {"amount", text_of(c.amount)}});
        } else if constexpr (std::is_same_v<C, Text>) {
          return tuple(text_of(c.text));
        } else if constexpr (std::is_same_v<C, KeyDown> || std::is_same_v<C, KeyUp>) {
          return tuple(text_of(c.key));
        } else if constexpr (std::is_same_v<C, DragStarted> || std::is_same_v<C, DragOver> || std::is_same_v<C, Drop>) {
          return tuple(text_of(c.node));
        } else if constexpr (std::is_same_v<C, LinkWith> || std::is_same_v<C, LinkWithReverse>) {
          return tuple(text_of(c.parent));
        } else if constexpr (std::is_same_v<C, ReplaceChildren>) {
          return tuple(text_of(c.children));
        } else if constexpr (std::is_same_v<C, Background> || std::is_same_v<C, Foreground>) {
          return tuple(text_of(c.brush));
        } else if constexpr (std::is_same_v<C, Name>) {
          return tuple(text_of(c.name));
        } else if constexpr (std::is_same_v<C, Align>) {
          return record({{"relative_to", text_of(c.relative_to)},
                         {"horizontal_alignment", text_of(c.horizontal_alignment)},
                         {"vertical_alignment", text_of(c.vertical_alignment)},
                         {"margin", text_of(c.margin)}});
        } else if constexpr (std::is_same_v<C, DoubleClick>) {
          return record({{"button", text_of(c.button)}});
        } else if constexpr (std::is_same_v<C, ContextMenu>) {
          return tuple(text_of(c.menu));
        } else if constexpr (std::is_same_v<C, Tooltip>) {
          return tuple(text_of(c.tooltip));
        } else if constexpr (std::is_same_v<C, TouchStarted> || std::is_same_v<C, TouchMoved> ||
                             std::is_same_v<C, DoubleTap>) {
          return record({{"pos", text_of(c.pos)}, {"force", text_of(c.force)}, {"id", text_of(c.id)}});
        } else if constexpr (std::is_same_v<C, TouchEnded> || std::is_same_v<C, TouchCancelled>) {
          return record({{"pos", text_of(c.pos)}, {"id", text_of(c.id)}});
        } else if constexpr (std::is_same_v<C, SortChildren>) {
          // The payload is not read. A fixed word stands for it, so two different SortChildren
          // messages print alike.
          return tuple("SortingPredicate");
        } else if constexpr (std::is_same_v<C, Style>) {
          return tuple(text_of(c.style));
        } else if constexpr (requires { c.value; }) {
          // Catches the kinds not named above whose payload has a member called value. A new kind
          // of that shape prints without a branch of its own, as long as text_of accepts the type.
          return tuple(text_of(c.value));
        } else {
          // Kinds without a value member end here and print as the bare name. A new payload with
          // fields of other names would also land here, and its fields would be missing from the
          // text until it gets a branch.
          return std::string(name);
        }
      },
      value);
}

}  // namespace torvu
