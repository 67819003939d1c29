#pragma once

// The container of a docking layout: its first child is the root of a tile tree that packs the
// docked windows into its rectangle; it keeps the floating windows (those that may be docked by
// dragging them onto a tile) and restores and captures whole layouts.
#include <variant>
#include <vector>

#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-ui/control.hpp"
#include "torvu-ui/dock/config.hpp"

namespace torvu {

struct DockingManagerMessage {
  struct Layout {
    DockingManagerLayoutDescriptor layout;
    friend bool operator==(const Layout&, const Layout&) = default;
  };
  struct AddFloatingWindow {
    Handle<UiNode> window;
    friend bool operator==(const AddFloatingWindow&, const AddFloatingWindow&) = default;
  };
  struct RemoveFloatingWindow {
    Handle<UiNode> window;
    friend bool operator==(const RemoveFloatingWindow&, const RemoveFloatingWindow&) = default;
  };
  using Cases = std::variant<Layout, AddFloatingWindow, RemoveFloatingWindow>;
  Cases value;

  template <class C>
  requires(!std::is_same_v<std::remove_cvref_t<C>, DockingManagerMessage>) DockingManagerMessage(C c)
      : value(std::move(c)) {}  // NOLINT: each case is a message
  template <class C>
  const C* as() const {
    return std::get_if<C>(&value);
  }
  friend bool operator==(const DockingManagerMessage&, const DockingManagerMessage&) = default;
  std::string debug() const;
};

class DockingManager final : public ControlOf<DockingManager> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::dock::DockingManager");

  Widget widget;
  // Changed while messages pass, also by the tiles below (their previews see the interface
  // read-only).
  mutable std::vector<Handle<UiNode>> floating_windows;

  DockingManager() = default;
  explicit DockingManager(Widget base) : widget(std::move(base)) {}

  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  // A floating window linked under any widget is no longer floating.
  void preview_message(const UserInterface& ui, UiMessage& message) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  // Rebuilds the tile tree from `layout`, putting the windows found by name back, and re-opens,
  // places and sizes its floating windows. Nothing happens without a first child.
  void set_layout(const DockingManagerLayoutDescriptor& layout, UserInterface& ui);
  // The current arrangement, which `set_layout` turns back into the same one.
  DockingManagerLayoutDescriptor layout(const UserInterface& ui) const;

  // Appends `window` unless it is listed already.
  void add_floating_window(Handle<UiNode> window) const;
  // Takes out the first occurrence of `window`.
  void remove_floating_window(Handle<UiNode> window) const;

  static WidgetConstructor constructor();

  TORVU_REFLECT(DockingManager, "torvu_ui::dock::DockingManager", "torvu-ui",
                TORVU_FIELD(widget).display_name("Widget"),
                TORVU_FIELD(floating_windows).display_name("Floating Windows"))
};

class DockingManagerBuilder {
 public:
  explicit DockingManagerBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}
  Handle<UiNode> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
};

TORVU_EXTERN_WIDGET(DockingManager)

}  // namespace torvu
