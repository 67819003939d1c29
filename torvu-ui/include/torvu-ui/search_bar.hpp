/*
 * Declares a composite widget that keeps handles to an inner text box and an inner button,
 * together with its message and builder. The widget has no copy of the text among its members.
 * Events of the inner widgets and requests to the bar arrive through handle_routed_message. Code
 * that listens for text changes should check both the destination and the FromWidget direction, as
 * the reflected description shows.
 */
#pragma once

// A one-line text field with a magnifier on its left and a clear button on its right. It does no
// searching: every change of its text is reported as `SearchBarMessage::Text`.
#include <string>
#include <variant>

#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/control.hpp"
#include "torvu-ui/text_box.hpp"

namespace torvu {

struct SearchBarMessage {
  struct Text { std::string text; friend bool operator==(const Text&, const Text&) = default; };
  // Read directly as value.text, since there is no variant and no as() here; a second case would
  // change the code of each reader.
  Text value;
  SearchBarMessage(Text t) : value(std::move(t)) {}  // NOLINT: the one case
  friend bool operator==(const SearchBarMessage&, const SearchBarMessage&) = default;
  std::string debug() const;
};

class SearchBar final : public ControlOf<SearchBar> {
 public:
  // Computed from the name, which is spelled searchbar without an underscore, unlike the header.
  // TORVU_REFLECT below repeats the same spelling, so keep the two equal.
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::searchbar::SearchBar");

  Widget widget;
  InheritableVariable<Handle<TextBox>> text_box;
  InheritableVariable<Handle<Button>> clear;

  SearchBar() = default;
  explicit SearchBar(Widget base) : widget(std::move(base)) {}

  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  static WidgetConstructor constructor();

  TORVU_REFLECT(SearchBar, "torvu_ui::searchbar::SearchBar", "torvu-ui",
                reflect_doc(" Search bar is a text box with a \"clear text\" button. It does no searching "
                            "itself: catch `SearchBarMessage::Text` coming from it and search with the text:\n\n"
                            " if (auto* m = message.data<SearchBarMessage>(); m && message.destination() == bar &&\n"
                            "     message.direction() == MessageDirection::FromWidget) {\n     search(m->value.text);\n }"),
                TORVU_FIELD(widget).display_name("Widget").doc(" Base widget of the search bar."),
                TORVU_FIELD(text_box).display_name("Text Box").doc(" A handle of a text box widget used for text input."),
                TORVU_FIELD(clear).display_name("Clear").doc(" A handle of a button, that is used to clear the text."))
};

class SearchBarBuilder {
 public:
  explicit SearchBarBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}
  // Shown in the field while it is empty: a text or a widget.
  SearchBarBuilder&& with_placeholder_text(std::string_view text) && { placeholder_ = std::string(text); return std::move(*this); }
  SearchBarBuilder&& with_placeholder(Handle<UiNode> widget) && { placeholder_ = widget; return std::move(*this); }
  Handle<UiNode> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  // Both setters write this one variant, so the last call wins: a text followed by a widget leaves
  // only the widget. The monostate means that neither was called. A text is copied into the
  // string, so the caller's view may end after the call.
  std::variant<std::monostate, std::string, Handle<UiNode>> placeholder_;
};

TORVU_EXTERN_WIDGET(SearchBar)

}  // namespace torvu
