#pragma once

// The small modal window through which a style-bound property is bound to a style entry: it lists
// the entries of a style whose value is of the property's type, preselects the bound one and
// reports the entry the user confirms with "OK". Every way of closing it removes it.
#include <string>
#include <variant>
#include <vector>

#include "torvu-core/immutable_string.hpp"
#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/reflect/type_id.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/list_view.hpp"
#include "torvu-ui/style.hpp"
#include "torvu-ui/window.hpp"

namespace torvu {

struct StyledPropertySelectorMessage {
  // The confirmed entry's name (FromWidget, from the selector).
  struct PropertyName {
    ImmutableString name;
    friend bool operator==(const PropertyName&, const PropertyName&) = default;
  };
  PropertyName value;

  StyledPropertySelectorMessage(PropertyName p) : value(std::move(p)) {}  // NOLINT: the one case
  friend bool operator==(const StyledPropertySelectorMessage&, const StyledPropertySelectorMessage&) = default;
  // PropertyName("Global.Font.Size")
  std::string debug() const;
};

// Whether a style entry's value can stand for a property of the value type `value_type` (f32,
// Thickness, Color, Brush or TextureResource).
bool style_property_serves(const StyleProperty& property, TypeId value_type);

class StyledPropertySelector final : public ControlOf<StyledPropertySelector, ComponentQueries::OwnTypeOnly> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::inspector::editors::style::StyledPropertySelector");

  torvu::ui::Window window;
  Handle<ListView> properties;
  std::vector<ImmutableString> property_list;  // entry i is the name list item i shows
  Handle<Button> ok;
  Handle<Button> cancel;
  ImmutableString style_property_name;  // the entry chosen so far; starts as the bound one

  StyledPropertySelector() = default;
  explicit StyledPropertySelector(torvu::ui::Window base) : window(std::move(base)) {}

  Widget& base_widget() { return window.widget; }
  const Widget& base_widget() const { return window.widget; }

  // Builds the window over `style`'s entries (its parents' included) that serve `value_type`,
  // adds it and opens it centred, modal and focused. A style that is not loaded logs an error
  // and gives the null handle, with nothing added. The style is locked only while its entries
  // are read, never while widgets are built: they read the build context's style under the same
  // lock, which does not nest, and the build context's style may be this one.
  static Handle<UiNode> build(const BuildContext& ctx, const StyleResource& style, TypeId value_type,
                              const ImmutableString& bound_name);

  // The window's handling, then the list's selection and the two buttons.
  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  glm::vec2 arrange_override(const UserInterface& ui, glm::vec2 final_size) const override {
    return window.arrange_override(ui, final_size);
  }
  // Region `name` with "Window", "Properties", "PropertyList", "Ok", "Cancel", "StylePropertyName".
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  TORVU_REFLECT(StyledPropertySelector, "torvu_ui::inspector::editors::style::StyledPropertySelector", "torvu-ui",
                reflect_derived<UiNode>(), TORVU_FIELD(window).display_name("Window"),
                TORVU_FIELD(properties).display_name("Properties"),
                TORVU_FIELD(property_list).display_name("Property List"), TORVU_FIELD(ok).display_name("Ok"),
                TORVU_FIELD(cancel).display_name("Cancel"),
                TORVU_FIELD(style_property_name).display_name("Style Property Name"))
};

TORVU_EXTERN_WIDGET(StyledPropertySelector, OwnTypeOnly)

}  // namespace torvu
