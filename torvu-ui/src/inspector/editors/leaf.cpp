// The leaf definitions: one recipe per value type (its widget with its settings, the request that
// shows a value, the report it accepts and the value that report gives), one shape for all.
#include "torvu-ui/inspector/editors/leaf.hpp"

#include <filesystem>
#include <string>

#include "torvu-core/color.hpp"
#include "torvu-core/color_gradient.hpp"
#include "torvu-core/immutable_string.hpp"
#include "torvu-core/utf8.hpp"
#include "torvu-core/uuid.hpp"
#include "torvu-math/curve.hpp"
#include "torvu-ui/check_box.hpp"
#include "torvu-ui/color/field.hpp"
#include "torvu-ui/color/gradient.hpp"
#include "torvu-ui/curve/mod.hpp"
#include "torvu-ui/inspector/editors/container.hpp"
#include "torvu-ui/key_binding.hpp"
#include "torvu-ui/path_editor.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/text_box.hpp"
#include "torvu-ui/user_interface.hpp"
#include "torvu-ui/uuid_editor.hpp"

namespace torvu {

template <class Spec>
std::string LeafPropertyEditorDefinition<Spec>::debug() const {
  return std::string(Spec::kName);
}

// The identity of the recipe's Value is also the type that both cast_value calls below ask for, so
// a definition found under this identity can read its field.
template <class Spec>
TypeId LeafPropertyEditorDefinition<Spec>::value_type_id() const {
  return TypeId::of<typename Spec::Value>();
}

// Reads the field as the recipe's value type and leaves widget and settings to the recipe. A field
// of another type returns the cast error before any widget is built.
template <class Spec>
CreateInstanceResult LeafPropertyEditorDefinition<Spec>::create_instance(PropertyEditorBuildContext ctx) const {
  const auto value = ctx.property.template cast_value<typename Spec::Value>();
  if (!value) return std::unexpected(InspectorError(value.error()));
  // The read-only flag is the inspector's to apply, on the built widget.
  const Handle<UiNode> editor = Spec::build(Spec::widget(), **value, ctx.build_ctx);
  // after_build is optional. A recipe without it, which is each one here but CurveSpec, compiles
  // to no call at all.
  if constexpr (requires { Spec::after_build(editor, ctx.build_ctx); })
    Spec::after_build(editor, ctx.build_ctx);
  return PropertyEditorInstance::simple(editor);
}

// Makes the request that shows the field's present value in an editor already built. It doesn't
// compare with what the widget shows, so a message results whenever the cast succeeds.
template <class Spec>
CreateMessageResult LeafPropertyEditorDefinition<Spec>::create_message(PropertyEditorMessageContext ctx) const {
  const auto value = ctx.property.template cast_value<typename Spec::Value>();
  if (!value) return std::unexpected(InspectorError(value.error()));
  return UiMessage::to_widget(ctx.editor, Spec::message(**value));
}

template <class Spec>
std::optional<PropertyChanged> LeafPropertyEditorDefinition<Spec>::translate_message(
    PropertyEditorTranslationContext ctx) const {
  // Requests (the inspector's own synchronisation among them) are never edits.
  if (ctx.message.direction() != MessageDirection::FromWidget) return std::nullopt;
  // Two filters follow: the payload must be of the recipe's message type, and accept must find a
  // value in it. Failing either means "no edit", not an error.
  const typename Spec::Message* report = ctx.message.template data<typename Spec::Message>();
  if (report == nullptr) return std::nullopt;
  std::optional<typename Spec::Value> value = Spec::accept(*report);
  if (!value) return std::nullopt;
  // The action carries the whole new value, not a difference from the old one.
  return PropertyChanged{std::string(ctx.name), FieldAction::object(inspector::Value::of(std::move(*value)))};
}

namespace leaf_editors {

// The text-box settings the four text definitions share.
WidgetBuilder text_widget() {
  return WidgetBuilder().with_margin(Thickness::uniform(1.0f)).with_min_size(glm::vec2(0.0f, 17.0f));
}
// The commit mode is the one setting that differs between the text recipes; it decides when the
// box reports its text.
Handle<UiNode> build_text_box(WidgetBuilder widget, std::string_view text, TextCommitMode commit,
                              const BuildContext& ctx) {
  return TextBoxBuilder(std::move(widget))
      .with_text(text)
      .with_wrap(WrapMode::Word)
      .with_text_commit_mode(commit)
      .with_vertical_text_alignment(VerticalAlignment::Center)
      .build(ctx);
}
TextMessage text_message(std::string text) { return TextMessage(TextMessage::Text{std::move(text)}); }
// The pointer leads into the message, so it is valid only as long as the message is. Null means a
// text message of some other kind, which the recipes treat as no edit.
const std::string* reported_text(const TextMessage& message) {
  const auto* text = message.as<TextMessage::Text>();
  return text != nullptr ? &text->text : nullptr;
}

std::string encode(std::u32string_view characters) {
  std::string out;
  // Reserves one byte per character, which is exact for ASCII. Other characters take two to four
  // bytes, so the string may still grow.
  out.reserve(characters.size());
  for (const char32_t c : characters) utf8::append(out, c);
  return out;
}
// Any code may post a text, so bytes that are not UTF-8 become U+FFFD, one per invalid run.
std::u32string decode(std::string_view text) {
  std::u32string out;
  // A byte offset, not a character index. For the bytes 'a', 0xFF, 'b' it goes 0, 1, 2, 3 and the
  // result is 'a', U+FFFD, 'b'.
  usize at = 0;
  while (at < text.size()) {
    char32_t c = 0;
    const usize length = utf8::decode(text, at, c);
    // A length of 0 marks bytes that don't decode. The loop then moves on by the invalid run,
    // which must be at least 1 for it to end.
    if (length == 0) {
      out.push_back(U'\uFFFD');
      at += utf8::invalid_run(text, at);
    } else {
      out.push_back(c);
      at += length;
    }
  }
  return out;
}

// Here accept reads the payload directly, while the text and curve recipes first ask which kind of
// message they hold.
struct BoolSpec {
  using Value = bool;
  using Message = CheckBoxMessage;
  static constexpr std::string_view kName = "BoolPropertyEditorDefinition";
  static WidgetBuilder widget() {
    return WidgetBuilder()
        .with_margin(Thickness::left_top_right_bottom(0.0f, 1.0f, 0.0f, 1.0f))
        .with_vertical_alignment(VerticalAlignment::Center);
  }
  static Handle<UiNode> build(WidgetBuilder widget, bool value, const BuildContext& ctx) {
    return CheckBoxBuilder(std::move(widget)).checked(value).build(ctx);
  }
  static Message message(bool value) { return CheckBoxMessage(CheckBoxMessage::Check{value}); }
  // The undefined state gives no flag.
  static std::optional<bool> accept(const Message& report) { return report.value.value; }
};

// An empty text is a valid value here and empties the field, unlike in CharSpec. With the Changed
// mode, edits are reported as the text changes rather than on leaving the box.
struct StringSpec {
  using Value = std::string;
  using Message = TextMessage;
  static constexpr std::string_view kName = "StringPropertyEditorDefinition";
  static WidgetBuilder widget() { return text_widget(); }
  static Handle<UiNode> build(WidgetBuilder widget, const std::string& value, const BuildContext& ctx) {
    return build_text_box(std::move(widget), value, TextCommitMode::Changed, ctx);
  }
  static Message message(const std::string& value) { return text_message(value); }
  static std::optional<std::string> accept(const Message& report) {
    const std::string* text = reported_text(report);
    return text != nullptr ? std::optional(*text) : std::nullopt;
  }
};

// Differs from StringSpec only in the conversions at both ends: the value is shown through as_str,
// and a reported text makes a new ImmutableString.
struct ImmutableStringSpec {
  using Value = ImmutableString;
  using Message = TextMessage;
  static constexpr std::string_view kName = "ImmutableStringPropertyEditorDefinition";
  static WidgetBuilder widget() { return text_widget(); }
  static Handle<UiNode> build(WidgetBuilder widget, const ImmutableString& value, const BuildContext& ctx) {
    return build_text_box(std::move(widget), value.as_str(), TextCommitMode::Changed, ctx);
  }
  static Message message(const ImmutableString& value) { return text_message(std::string(value.as_str())); }
  static std::optional<ImmutableString> accept(const Message& report) {
    const std::string* text = reported_text(report);
    return text != nullptr ? std::optional(ImmutableString(*text)) : std::nullopt;
  }
};

// Reports on every Enter and loss of focus (the text box's default commit mode).
struct Utf32StringSpec {
  using Value = std::u32string;
  using Message = TextMessage;
  static constexpr std::string_view kName = "Utf32StringPropertyEditorDefinition";
  static WidgetBuilder widget() { return text_widget(); }
  static Handle<UiNode> build(WidgetBuilder widget, const std::u32string& value, const BuildContext& ctx) {
    // The box takes a view of a temporary string. That string lives until the end of this full
    // expression, so it outlasts the whole build.
    return build_text_box(std::move(widget), encode(value), TextCommitMode::LostFocusPlusEnter, ctx);
  }
  static Message message(const std::u32string& value) { return text_message(encode(value)); }
  // The text goes through decode, so invalid bytes in a report reach the field as U+FFFD instead
  // of causing the report to be refused.
  static std::optional<std::u32string> accept(const Message& report) {
    const std::string* text = reported_text(report);
    return text != nullptr ? std::optional(decode(*text)) : std::nullopt;
  }
};

// Edits one character through an ordinary text box. The box may hold more than one, so accept has
// to choose.
struct CharSpec {
  using Value = char32_t;
  using Message = TextMessage;
  static constexpr std::string_view kName = "CharPropertyEditorDefinition";
  static WidgetBuilder widget() { return text_widget(); }
  static Handle<UiNode> build(WidgetBuilder widget, char32_t value, const BuildContext& ctx) {
    // The view covers the by-value parameter as a string of length 1, which lets encode serve
    // single characters too. It must not outlive this call, and encode returns a string of its
    // own.
    return build_text_box(std::move(widget), encode(std::u32string_view(&value, 1)), TextCommitMode::Changed, ctx);
  }
  static Message message(char32_t value) { return text_message(encode(std::u32string_view(&value, 1))); }
  // The first character of a non-empty text; the rest is ignored.
  static std::optional<char32_t> accept(const Message& report) {
    const std::string* text = reported_text(report);
    // An empty text holds no character, so clearing the box leaves the field at its former value
    // until something is typed.
    if (text == nullptr || text->empty()) return std::nullopt;
    char32_t c = 0;
    // The length tells success, not c: a valid U+0000 also leaves c at 0 but has a length of 1. A
    // text "xyz" gives 'x', and one that starts with invalid bytes gives U+FFFD.
    return utf8::decode(*text, 0, c) != 0 ? c : U'\uFFFD';
  }
};

struct PathSpec {
  using Value = std::filesystem::path;
  using Message = PathEditorMessage;
  static constexpr std::string_view kName = "PathPropertyEditorDefinition";
  static WidgetBuilder widget() {
    return WidgetBuilder()
        .with_margin(Thickness::left_top_right_bottom(0.0f, 1.0f, 0.0f, 1.0f))
        .with_vertical_alignment(VerticalAlignment::Center);
  }
  static Handle<UiNode> build(WidgetBuilder widget, const std::filesystem::path& value, const BuildContext& ctx) {
    return PathEditorBuilder(std::move(widget)).with_path(value).build(ctx);
  }
  static Message message(const std::filesystem::path& value) { return PathEditorMessage(PathEditorMessage::Path{value}); }
  // The path is passed on as reported; this recipe doesn't check that it is non-empty or that it
  // exists on disk.
  static std::optional<std::filesystem::path> accept(const Message& report) { return report.value.path; }
};

// The same message type serves both ways: message wraps a value as a request, and accept takes it
// out of a report. Only the direction, tested in translate_message, tells the two apart.
struct UuidSpec {
  using Value = Uuid;
  using Message = UuidEditorMessage;
  static constexpr std::string_view kName = "UuidPropertyEditorDefinition";
  static WidgetBuilder widget() {
    return WidgetBuilder().with_margin(Thickness::uniform(1.0f)).with_vertical_alignment(VerticalAlignment::Center);
  }
  static Handle<UiNode> build(WidgetBuilder widget, const Uuid& value, const BuildContext& ctx) {
    return UuidEditorBuilder(std::move(widget)).with_value(value).build(ctx);
  }
  static Message message(const Uuid& value) { return UuidEditorMessage(UuidEditorMessage::Value{value}); }
  static std::optional<Uuid> accept(const Message& report) { return report.value.value; }
};

// The binding is replaced as a whole, so a report must hold the complete binding.
struct KeyBindingSpec {
  using Value = KeyBinding;
  using Message = KeyBindingEditorMessage;
  static constexpr std::string_view kName = "KeyBindingPropertyEditorDefinition";
  static WidgetBuilder widget() { return WidgetBuilder().with_margin(Thickness::uniform(1.0f)); }
  static Handle<UiNode> build(WidgetBuilder widget, const KeyBinding& value, const BuildContext& ctx) {
    return KeyBindingEditorBuilder(std::move(widget)).with_value(value).build(ctx);
  }
  static Message message(const KeyBinding& value) {
    return KeyBindingEditorMessage(KeyBindingEditorMessage::Value{value});
  }
  static std::optional<KeyBinding> accept(const Message& report) { return report.value.value; }
};

// The two colour widgets and the curve editor take the field's margin of 1 and a minimum height.
WidgetBuilder boxed_widget(f32 min_height) {
  // With a height of 17 this gives the same margin and minimum size as text_widget, so a colour
  // field matches the text rows. The minimum width of 0 leaves the width to the layout.
  return WidgetBuilder().with_margin(Thickness::uniform(1.0f)).with_min_size(glm::vec2(0.0f, min_height));
}

struct ColorSpec {
  using Value = Color;
  using Message = ColorFieldMessage;
  static constexpr std::string_view kName = "ColorPropertyEditorDefinition";
  static WidgetBuilder widget() { return boxed_widget(17.0f); }
  static Handle<UiNode> build(WidgetBuilder widget, Color value, const BuildContext& ctx) {
    return ColorFieldBuilder(std::move(widget)).with_color(value).build(ctx);
  }
  static Message message(Color value) { return ColorFieldMessage(ColorFieldMessage::Color{value}); }
  static std::optional<Color> accept(const Message& report) { return report.value.value; }
};

// An edit of a single point still reports and stores the complete gradient, as the message holds
// nothing smaller.
struct ColorGradientSpec {
  using Value = ColorGradient;
  using Message = ColorGradientEditorMessage;
  static constexpr std::string_view kName = "ColorGradientPropertyEditorDefinition";
  static WidgetBuilder widget() { return boxed_widget(40.0f); }
  static Handle<UiNode> build(WidgetBuilder widget, const ColorGradient& value, const BuildContext& ctx) {
    return ColorGradientEditorBuilder(std::move(widget)).with_color_gradient(value).build(ctx);
  }
  static Message message(const ColorGradient& value) {
    return ColorGradientEditorMessage(ColorGradientEditorMessage::Value{value});
  }
  static std::optional<ColorGradient> accept(const Message& report) { return report.value.value; }
};

// The editor holds the field's one curve; its view is fitted to it once the row is laid out.
struct CurveSpec {
  using Value = Curve;
  using Message = curve::CurveEditorMessage;
  static constexpr std::string_view kName = "CurvePropertyEditorDefinition";
  static WidgetBuilder widget() { return boxed_widget(200.0f); }
  static Handle<UiNode> build(WidgetBuilder widget, const Curve& value, const BuildContext& ctx) {
    // The editor works on a list of curves, so the field's curve goes in as a list of one; message
    // and accept keep to the same convention.
    return curve::CurveEditorBuilder(std::move(widget)).with_curves({value}).build(ctx);
  }
  // Runs at build only. Later refreshes send Sync without a zoom request, so this recipe doesn't
  // ask for the view to be fitted again when a value changes.
  static void after_build(Handle<UiNode> editor, const BuildContext& ctx) {
    ctx.ui().send(editor, Message(Message::ZoomToFit{true}));
  }
  // The outer braces make the Sync and the inner ones its list of one curve.
  static Message message(const Curve& value) { return Message(Message::Sync{{value}}); }
  // Only an edit's report, and its first curve; an empty list (the editor built here always holds
  // one curve, but any code may post one) gives nothing.
  static std::optional<Curve> accept(const Message& report) {
    // Other kinds of curve editor message, such as ZoomToFit, concern the view and not the value,
    // so they give no edit.
    const auto* sync = report.as<Message::Sync>();
    if (sync == nullptr || sync->curves.empty()) return std::nullopt;
    return sync->curves.front();
  }
};

}  // namespace leaf_editors

// The member bodies are defined in this source file, so other units can link only to the
// instantiations listed here. A new recipe needs a line here and an insert below.
template class LeafPropertyEditorDefinition<leaf_editors::BoolSpec>;
template class LeafPropertyEditorDefinition<leaf_editors::StringSpec>;
template class LeafPropertyEditorDefinition<leaf_editors::ImmutableStringSpec>;
template class LeafPropertyEditorDefinition<leaf_editors::Utf32StringSpec>;
template class LeafPropertyEditorDefinition<leaf_editors::CharSpec>;
template class LeafPropertyEditorDefinition<leaf_editors::PathSpec>;
template class LeafPropertyEditorDefinition<leaf_editors::UuidSpec>;
template class LeafPropertyEditorDefinition<leaf_editors::KeyBindingSpec>;
template class LeafPropertyEditorDefinition<leaf_editors::ColorSpec>;
template class LeafPropertyEditorDefinition<leaf_editors::ColorGradientSpec>;
template class LeafPropertyEditorDefinition<leaf_editors::CurveSpec>;

// Instantiating a definition doesn't make it known to an inspector; this does. Lookup goes by
// value type, and the eleven recipes have eleven different ones, so none of them competes with
// another for a field.
void register_leaf_editors(PropertyEditorDefinitionContainer& container) {
  container.insert(BoolPropertyEditorDefinition{});
  container.insert(StringPropertyEditorDefinition{});
  container.insert(ImmutableStringPropertyEditorDefinition{});
  container.insert(Utf32StringPropertyEditorDefinition{});
  container.insert(CharPropertyEditorDefinition{});
  container.insert(PathPropertyEditorDefinition{});
  container.insert(UuidPropertyEditorDefinition{});
  container.insert(KeyBindingPropertyEditorDefinition{});
  container.insert(ColorPropertyEditorDefinition{});
  container.insert(ColorGradientPropertyEditorDefinition{});
  container.insert(CurvePropertyEditorDefinition{});
}

}  // namespace torvu
