/*
 * Turns what the rows' editors and context menu report into InspectorMessages that carry the
 * inspector's own handle, and swaps the shown panel when a new context arrives. The current
 * `context` is the state its methods share: its entries tie a row's container and editor to a
 * property path, and its menu handles tell which command was clicked. Opening the menu is noticed
 * in the preview step and announced with the row's path; a status message coming back enables or
 * disables the copy and paste items. Clicks and editor reports are then matched to entries, so
 * `context` must describe the widgets actually on screen.
 */
#include "torvu-ui/inspector/mod.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "torvu-core/log.hpp"
#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-ui/menu.hpp"
#include "torvu-ui/popup.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu {

bool operator==(const InspectorMessage&, const InspectorMessage&) = default;

// The last branch takes whatever case is left, so a new case needs its own branch above it; one
// without a `dest` member would not compile here.
std::string InspectorMessage::debug() const {
  return std::visit(
      [](const auto& c) -> std::string {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, Context>) {
          return "Context(" + c.context.debug() + ")";
        } else if constexpr (std::is_same_v<C, PropertyChanged>) {
          return "PropertyChanged(" + c.changed.debug() + ")";
        } else if constexpr (std::is_same_v<C, PropertyContextMenuOpened>) {
          return "PropertyContextMenuOpened { path: " + debug_text::quoted(c.path) + " }";
        } else if constexpr (std::is_same_v<C, PropertyContextMenuStatus>) {
          // Doubled braces print as single ones: true and false give `PropertyContextMenuStatus {
          // can_clone: true, can_paste: false }`.
          return fmt::format("PropertyContextMenuStatus {{ can_clone: {}, can_paste: {} }}", c.can_clone,
                             c.can_paste);
        } else if constexpr (std::is_same_v<C, CopyValue>) {
          return "CopyValue { path: " + debug_text::quoted(c.path) + " }";
        } else {
          return "PasteValue { dest: " + debug_text::quoted(c.dest) + " }";
        }
      },
      value);
}

// Three independent steps look at the same message: requests to the inspector, relayed menu
// clicks, and editor reports. The first may replace `context`, and the later two then search the
// new entries.
void Inspector::handle_routed_message(UserInterface& ui, UiMessage& message) {
  widget.handle_routed_message(ui, message);
  const Handle<UiNode> self = widget.handle;

  if (message.is_for(self)) {
    if (const InspectorMessage* request = message.data<InspectorMessage>()) {
      if (const auto* shown = request->as<InspectorMessage::Context>()) {
        // A clone of the context already shown names this inspector's own panel: removing that
        // would leave the entries naming dead widgets, so it stays where it is.
        const Handle<UiNode> panel = shown->context.stack_panel;
        bool shown_already = false;
        for (const Handle<UiNode> child : widget.children) {
          if (child == panel) {
            shown_already = true;
          } else {
            ui.send(child, WidgetMessage(WidgetMessage::Remove{}));
          }
        }
        // Two contexts queued before either was applied: the first one's panel is not a child
        // yet (its link is still queued), so it is removed by name or both would stay linked.
        const Handle<UiNode> replaced = context.stack_panel;
        // Example: A arrives while O is linked, then B before A's link is applied. On B,
        // `replaced` is A, which is not among the children, so A gets its own Remove and B is
        // linked.
        if (replaced.is_some() && replaced != panel &&
            std::find(widget.children.begin(), widget.children.end(), replaced) == widget.children.end()) {
          ui.send(replaced, WidgetMessage(WidgetMessage::Remove{}));
        }
        // A context without a panel links nothing, and a panel that is already a child is not
        // linked a second time.
        if (panel.is_some() && !shown_already) ui.send(panel, WidgetMessage(WidgetMessage::LinkWith{self}));
        // Assigned last, because the check above still needs the old context's panel.
        context = shown->context;
      } else if (const auto* status = request->as<InspectorMessage::PropertyContextMenuStatus>()) {
        ui.send(context.menu.copy_value, WidgetMessage(WidgetMessage::Enabled{status->can_clone}));
        ui.send(context.menu.paste_value, WidgetMessage(WidgetMessage::Enabled{status->can_paste}));
      }
    }
  }

  // A click on the rows' menu, relayed by the menu to the widget it was opened on.
  if (const PopupMessage* popup = message.data<PopupMessage>()) {
    const auto* relayed = popup->as<PopupMessage::RelayedMessage>();
    // Without a clipboard all three commands are ignored.
    if (relayed != nullptr && ui.clipboard != nullptr) {
      const MenuItemMessage* item = relayed->message.data<MenuItemMessage>();
      if (item != nullptr && item->as<MenuItemMessage::Click>() != nullptr) {
        // Two destinations matter here: the inner message's is the menu item that was clicked, the
        // outer one's is the widget the menu was opened on, from which the row is found.
        const Handle<UiNode> clicked = relayed->message.destination();
        const ContextEntry* entry = find_property_container(message.destination(), ui);
        if (entry != nullptr && clicked == context.menu.copy_value_as_string) {
          // The text form is ready in the entry, so it goes to the clipboard at once. The other
          // two commands only post the row's path and leave the work to whoever listens.
          const std::expected<void, std::string> copied = ui.clipboard->set_text(entry->string_value);
          if (!copied) Log::err(fmt::format("Operation failed! Reason: {}", copied.error()));
        } else if (entry != nullptr && clicked == context.menu.copy_value) {
          ui.post(self, InspectorMessage(InspectorMessage::CopyValue{entry->path}));
        } else if (entry != nullptr && clicked == context.menu.paste_value) {
          ui.post(self, InspectorMessage(InspectorMessage::PasteValue{entry->path}));
        }
      }
    }
  }

  // Editor reports; sync-only requests are never edits.
  if (message.delivery() != MessageDelivery::FullCycle) return;
  // The editor must be the exact destination; a report addressed to a widget inside an editor does
  // not match. The loop does not stop at a match, so entries that shared an editor would each
  // translate the message.
  for (const ContextEntry& entry : context.entries) {
    if (entry.editor != message.destination()) continue;
    const std::shared_ptr<const PropertyEditorDefinition> definition =
        entry.definition_container->definition_of(entry.value_type_id);
    // A value type without a registered definition yields no edits, and the search goes on.
    if (definition == nullptr) continue;
    std::optional<::torvu::PropertyChanged> changed = definition->translate_message(PropertyEditorTranslationContext{
        .name = entry.name,
        .message = message,
        .definition_container = context.definition_container,
        .environment = context.environment,
    });
    // An empty result means the definition did not read the message as an edit, so nothing is
    // posted.
    if (changed) ui.post(self, InspectorMessage(InspectorMessage::PropertyChanged{std::move(*changed)}));
  }
}

// Watches for the rows' menu reporting that it opened, and announces the row it belongs to.
// Listeners can answer with PropertyContextMenuStatus before a command is chosen.
void Inspector::preview_message(const UserInterface& ui, UiMessage& message) {
  const PopupMessage* popup = message.data<PopupMessage>();
  if (popup == nullptr || popup->as<PopupMessage::Open>() == nullptr || !context.menu.context_menu ||
      message.direction() != MessageDirection::FromWidget) {
    return;
  }
  const Handle<UiNode> menu = context.menu.context_menu->handle();
  if (message.destination() != menu) return;
  const UiNode* node = ui.try_get(menu);
  const Popup* opened = node != nullptr ? node->query_component<Popup>() : nullptr;
  if (opened == nullptr) return;
  // The popup's owner is where the climb to a row starts; a menu opened outside the rows finds no
  // entry and sends nothing.
  if (const ContextEntry* entry = find_property_container(opened->owner, ui)) {
    ui.send_message(UiMessage::from_widget(widget.handle, InspectorMessage(InspectorMessage::PropertyContextMenuOpened{
                                                              entry->path})));
  }
}

// Climbs from `from` itself through its parents, so the innermost row wins when rows are nested.
// Null means that no row encloses the widget. The pointer refers into `context.entries` and must
// not be kept once the context is replaced.
const ContextEntry* Inspector::find_property_container(Handle<UiNode> from, const UserInterface& ui) const {
  Handle<UiNode> at = from;
  // A parent cycle read from a damaged scene would otherwise never end.
  for (usize steps = ui.nodes().record_count(); steps > 0; --steps) {
    const UiNode* node = ui.try_get(at);
    if (node == nullptr) return nullptr;
    for (const ContextEntry& entry : context.entries) {
      if (entry.container == at) return &entry;
    }
    at = node->parent();
  }
  return nullptr;
}

// Only the widget goes through the visitor; `context` is neither written nor restored here.
VisitResult Inspector::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  return widget.visit("Widget", visitor);
}

WidgetConstructor Inspector::constructor() {
  return WidgetConstructor::of<Inspector>().with_variant("Inspector", [](UserInterface& ui) {
    return VariantResult<UiNode>::handle(InspectorBuilder(WidgetBuilder().with_name("Inspector")).build(BuildContext(ui)));
  });
}

// Uses up the builder. The panel's handle is read before `context_` is moved away, and is made a
// child directly, so the first context needs no link message.
Handle<UiNode> InspectorBuilder::build(const BuildContext& ctx) && {
  widget_builder_.preview_messages = true;
  if (context_.stack_panel.is_some()) widget_builder_.children.push_back(context_.stack_panel);
  return ctx.add(Inspector(std::move(widget_builder_).build(ctx), std::move(context_)));
}

TORVU_INSTANTIATE_WIDGET(Inspector, OwnTypeOnly)

}  // namespace torvu
