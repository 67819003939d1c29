#pragma once

// What the collection editor's routing and its row building share: where a row starts and how a
// widget is taken away.
#include "torvu-ui/inspector/editors/definition.hpp"
#include "torvu-ui/message.hpp"
#include "torvu-ui/user_interface.hpp"
#include "torvu-ui/widget_message.hpp"

namespace torvu::collection_rows {

inline Handle<UiNode> row_root(const PropertyEditorInstance& instance) {
  if (const auto* custom = instance.as_custom()) return custom->container;
  return instance.as_simple()->editor;
}

inline void queue_remove(const UserInterface& ui, Handle<UiNode> node) {
  if (node.is_some()) ui.send_message(UiMessage::to_widget(node, WidgetMessage(WidgetMessage::Remove{})));
}

}  // namespace torvu::collection_rows
