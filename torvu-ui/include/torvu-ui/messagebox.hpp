#pragma once

// The standard question: a window holding a wrapping text and OK, Yes/No or Yes/No/Cancel
// buttons. A button closes the box and reports which one it was; `Open` shows it again, centred
// and modal, optionally with a new title and text.
#include <optional>
#include <string>
#include <variant>

#include "torvu-ui/button.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/window.hpp"

namespace torvu {

enum class MessageBoxButtons : u8 { Ok = 0, YesNo = 1, YesNoCancel = 2 };
TORVU_REFLECT_ENUM(MessageBoxButtons, "torvu_ui::messagebox::MessageBoxButtons", "torvu-ui", "Ok", "YesNo",
                   "YesNoCancel")

// The button that closed the box.
enum class MessageBoxResult : u8 { Ok = 0, No = 1, Yes = 2, Cancel = 3 };

template <>
struct VisitTraits<MessageBoxButtons> {
  static VisitResult visit(std::string_view name, MessageBoxButtons& value, Visitor& visitor);
};

struct MessageBoxMessage {
  struct Open {
    std::optional<std::string> title;
    std::optional<std::string> text;
    friend bool operator==(const Open&, const Open&) = default;
  };
  struct Close {
    MessageBoxResult result = MessageBoxResult::Ok;
    friend bool operator==(const Close&, const Close&) = default;
  };

  using Cases = std::variant<Open, Close>;
  Cases value;

  template <class C>
  requires(!std::is_same_v<std::remove_cvref_t<C>, MessageBoxMessage>) MessageBoxMessage(C c)
      : value(std::move(c)) {}  // NOLINT: each case is a message
  template <class C>
  const C* as() const {
    return std::get_if<C>(&value);
  }
  friend bool operator==(const MessageBoxMessage&, const MessageBoxMessage&) = default;
  std::string debug() const;
};

class MessageBox final : public ControlOf<MessageBox> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::messagebox::MessageBox");

  torvu::ui::Window window;
  InheritableVariable<MessageBoxButtons> buttons{MessageBoxButtons::Ok};
  InheritableVariable<Handle<Button>> ok_yes;
  InheritableVariable<Handle<Button>> no;      // none with Ok
  InheritableVariable<Handle<Button>> cancel;  // none unless YesNoCancel
  InheritableVariable<Handle<Text>> text;

  MessageBox() = default;
  explicit MessageBox(torvu::ui::Window base) : window(std::move(base)) {}

  Widget& base_widget() { return window.widget; }
  const Widget& base_widget() const { return window.widget; }

  // The window's handling, then the result buttons and the box's own requests. The window's
  // grip layout is not run: a box is not resized by its edges.
  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;
  // The window's summary: code that lists windows finds a box as one.
  std::string summary() const override { return window.summary(); }
  std::optional<AnyRef> query_component_ref(TypeId type) const override;
  std::optional<AnyMut> query_component_mut(TypeId type) override;

  static WidgetConstructor constructor();

  TORVU_REFLECT(
      MessageBox, "torvu_ui::messagebox::MessageBox", "torvu-ui",
      reflect_doc(" Message box is a window that is used to show standard confirmation/information "
                  "dialogues, for example, closing a document with unsaved changes."),
      TORVU_FIELD(window).display_name("Window").doc(" Base window of the message box."),
      TORVU_FIELD(buttons).display_name("Buttons").doc(" Current set of buttons of the message box."),
      TORVU_FIELD(ok_yes).display_name("Ok Yes").doc(" A handle of `Ok`/`Yes` buttons."),
      TORVU_FIELD(no).display_name("No").doc(" A handle of `No` button."),
      TORVU_FIELD(cancel).display_name("Cancel").doc(" A handle of `Cancel` button."),
      TORVU_FIELD(text).display_name("Text").doc(" A handle of text widget."))
};

class MessageBoxBuilder {
 public:
  explicit MessageBoxBuilder(WindowBuilder window_builder) : window_builder_(std::move(window_builder)) {}
  MessageBoxBuilder&& with_text(std::string_view text) && {
    text_ = std::string(text);
    return std::move(*this);
  }
  MessageBoxBuilder&& with_buttons(MessageBoxButtons buttons) && {
    buttons_ = buttons;
    return std::move(*this);
  }
  // Built open, the box is modal from the start.
  Handle<UiNode> build(const BuildContext& ctx) &&;

 private:
  WindowBuilder window_builder_;
  std::string text_;
  MessageBoxButtons buttons_ = MessageBoxButtons::Ok;
};

TORVU_EXTERN_WIDGET(MessageBox)

}  // namespace torvu
