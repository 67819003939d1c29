#pragma once

// The inspector: a widget that shows one `InspectorContext` (a row per reflected field of an
// object), turns its editors' reports into `PropertyChanged` records posted from itself, and
// serves the copy and paste protocol of the rows' context menu. It never writes the object: its
// owner applies the posted changes and calls `InspectorContext::sync`.
#include <string>
#include <variant>

#include "torvu-ui/control.hpp"
#include "torvu-ui/inspector/context.hpp"
#include "torvu-ui/inspector/inspector_doc.hpp"

namespace torvu {

struct InspectorMessage {
  // Show these rows (to the inspector).
  struct Context {
    InspectorContext context;
    friend bool operator==(const Context&, const Context&) = default;
  };
  // An editor changed a value (posted by the inspector).
  struct PropertyChanged {
    ::torvu::PropertyChanged changed;
    friend bool operator==(const PropertyChanged&, const PropertyChanged&) = default;
  };
  // The rows' menu was opened on the row with this path (posted).
  struct PropertyContextMenuOpened {
    std::string path;
    friend bool operator==(const PropertyContextMenuOpened&, const PropertyContextMenuOpened&) = default;
  };
  // Enables or disables "Copy Value" and "Paste Value" (to the inspector).
  struct PropertyContextMenuStatus {
    bool can_clone = false;
    bool can_paste = false;
    friend bool operator==(const PropertyContextMenuStatus&, const PropertyContextMenuStatus&) = default;
  };
  // The user chose "Copy Value" on the row with this path (posted).
  struct CopyValue {
    std::string path;
    friend bool operator==(const CopyValue&, const CopyValue&) = default;
  };
  // The user chose "Paste Value" on the row with this path (posted).
  struct PasteValue {
    std::string dest;
    friend bool operator==(const PasteValue&, const PasteValue&) = default;
  };

  using Cases = std::variant<Context, PropertyChanged, PropertyContextMenuOpened, PropertyContextMenuStatus, CopyValue,
                             PasteValue>;
  Cases value;

  template <class C>
  requires(!std::is_same_v<std::remove_cvref_t<C>, InspectorMessage>) InspectorMessage(C c)  // NOLINT
      : value(std::move(c)) {}
  template <class C>
  const C* as() const {
    return std::get_if<C>(&value);
  }
  // Defaulted in inspector.cpp, so that a unit reading or sending the message does not build it.
  friend bool operator==(const InspectorMessage&, const InspectorMessage&);
  // Context(InspectorContext\n), PropertyChanged(PropertyChanged { ... }), CopyValue { path: "a.b" }, ...
  std::string debug() const;
};

class Inspector final : public ControlOf<Inspector, ComponentQueries::OwnTypeOnly> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::inspector::Inspector");

  Widget widget;
  InspectorContext context;  // not reflected, not saved

  Inspector() = default;
  Inspector(Widget base, InspectorContext shown) : widget(std::move(base)), context(std::move(shown)) {}

  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  // Watches the rows' menu opening.
  void preview_message(const UserInterface& ui, UiMessage& message) override;
  // Saves the widget base only: a read inspector holds the default context until its owner
  // sends one.
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  // The row whose container holds `from` (the container itself, its title, its editor or any
  // part of it). Stops after as many steps as the interface has nodes.
  const ContextEntry* find_property_container(Handle<UiNode> from, const UserInterface& ui) const;

  static WidgetConstructor constructor();

  TORVU_REFLECT(Inspector, "torvu_ui::inspector::Inspector", "torvu-ui", reflect_derived<UiNode>(),
                reflect_doc(inspector_detail::kInspectorDocumentation), TORVU_FIELD(widget).display_name("Widget"))
};

class InspectorBuilder {
 public:
  // Starts with the default context.
  explicit InspectorBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}
  InspectorBuilder&& with_context(InspectorContext context) && {
    context_ = std::move(context);
    return std::move(*this);
  }
  Handle<UiNode> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  InspectorContext context_;
};

TORVU_EXTERN_WIDGET(Inspector, OwnTypeOnly)

}  // namespace torvu
