#pragma once

// What the editor and selection control tests share: the text a Text or TextBox shows, the order
// of keys in a saved form, and clicks as the UI core routes them.
#include <string>
#include <vector>

#include "controls_test_support.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/text_box.hpp"

namespace torvu::editors_test {

inline std::string shown_text(const UserInterface& ui, Handle<UiNode> h) {
  if (const Text* t = ui.try_get_of<Text>(h)) return t->formatted_text.text_string();
  if (const TextBox* t = ui.try_get_of<TextBox>(h)) return t->text();
  return "<not a text>";
}

// True when every key appears in the saved text after the previous one.
inline bool keys_in_order(const std::string& saved, const std::vector<std::string>& keys) {
  usize at = 0;
  for (const std::string& key : keys) {
    const usize found = saved.find(key + "[", at);
    if (found == std::string::npos) return false;
    at = found + key.size();
  }
  return true;
}

inline std::string saved_ascii(Control& widget, std::string_view region) {
  Visitor writer;
  if (!widget.visit(region, writer)) return "<failed>";
  return writer.save_ascii_to_string();
}

inline void left_click(UserInterface& ui, Handle<UiNode> where) {
  ui.post(where, WidgetMessage(WidgetMessage::MouseDown{{}, MouseButton::Kind::Left}));
  ui.post(where, WidgetMessage(WidgetMessage::MouseUp{{}, MouseButton::Kind::Left}));
}

}  // namespace torvu::editors_test
