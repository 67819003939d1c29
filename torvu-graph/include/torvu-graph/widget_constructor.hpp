#pragma once

// The entries of the widget registry (the user-interface instance of the node constructor
// registry) as data: every widget type's UUID, group and variant name in registration order,
// including the instances of the generic value-editor families, which are built in place. The
// user-interface library registers its types against this table.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "torvu-core/types.hpp"
#include "torvu-core/uuid.hpp"
#include "torvu-graph/constructor.hpp"

namespace torvu {

inline constexpr std::string_view kWidgetAssemblyName = "torvu-ui";

enum class WidgetEditorFamily : u8 { BitField, NumericUpDown, RangeEditor, RectEditor, VecEditor };

// The element types of the generic families, in registration order ("u8" … "f64"); BitField
// takes the first eight.
std::span<const std::string_view> widget_element_type_names();

struct WidgetEntryInfo {
  std::string_view type_name;  // "Border", "ui::AnimationPlayer", "VecEditor<f32, 3>"
  std::string_view group;      // empty: no group
  std::string_view variant;    // the one variant's name
  Uuid type_uuid;
  std::optional<WidgetEditorFamily> family;  // set for the instances of a generic family
  std::string_view element;                  // their element type
  u8 components = 0;                         // VecEditor's component count
};

// The 124 entries in registration order: 56 widget types and 68 generic instances.
std::span<const WidgetEntryInfo> widget_constructor_entries();

// The entry of one generic instance T, as its registration builds it in place: T's default
// value, the one variant and the family's group.
template <class T, class N, class G>
GraphNodeConstructor<N, G> generic_widget_entry(const WidgetEntryInfo& info,
                                                std::function<VariantResult<N>(G&)> variant) {
  return GraphNodeConstructor<N, G>::template of<T>()
      .with_variant(std::string(info.variant), std::move(variant))
      .with_group(info.group);
}

}  // namespace torvu
