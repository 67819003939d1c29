#include "torvu-ui/constructor.hpp"

#include <array>
#include <memory>

#include "torvu-graph/widget_constructor.hpp"
#include "torvu-ui/built_widgets.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu {

namespace {

const WidgetEntryInfo* entry_info(const Uuid& type_uuid) {
  for (const WidgetEntryInfo& info : widget_constructor_entries())
    if (info.type_uuid == type_uuid) return &info;
  return nullptr;
}

// A widget in a new node, made in place: moving a temporary in would build every widget type's
// move constructor and destructor here too.
template <class T>
std::unique_ptr<Control> new_default_widget() {
  return std::unique_ptr<Control>(new T{});
}
template <class T>
UiNode new_default_node() {
  return UiNode(new_default_widget<T>());
}
template <class T>
VariantResult<UiNode> add_default_node(UserInterface& ui) {
  return VariantResult<UiNode>::handle(ui.add_node(new_default_node<T>()));
}

// T's entry without variants, as `WidgetConstructor::of<T>()` makes it.
template <class T>
WidgetConstructor default_entry() {
  WidgetConstructor entry;
  // Plain functions: every type's entry then shares one std::function handler.
  entry.default_constructor = &new_default_node<T>;
  entry.assembly_name = Reflector<T>::assembly_name_text;
  return entry;
}

// A widget type's registry entry: its own, or for a type that has no variants of its own yet,
// its default value under the variant name and group of its registry entry.
template <class T>
WidgetConstructor constructor_of() {
  if constexpr (requires { T::constructor(); }) {
    return T::constructor();
  } else {
    const WidgetEntryInfo* info = entry_info(T::kTypeUuid);
    if (info == nullptr) return default_entry<T>();
    return default_entry<T>()
        .with_variant(std::string(info->variant), &add_default_node<T>)
        .with_group(info->group);
  }
}

struct BuiltWidget {
  std::string_view type_name;
  Uuid type_uuid;
  WidgetConstructor (*constructor)();
  std::unique_ptr<Control> (*make)();
};

template <class... Ts>
constexpr std::array<BuiltWidget, sizeof...(Ts)> built_widgets(TypeList<Ts...>) {
  return {{BuiltWidget{type_name_v<Ts>, Ts::kTypeUuid, &constructor_of<Ts>, &new_default_widget<Ts>}...}};
}

constexpr auto kBuiltWidgets = built_widgets(BuiltWidgetTypes{});

template <class... Ts>
std::array<BuiltWidgetType, sizeof...(Ts)> built_widget_types_of(TypeList<Ts...>) {
  return {{BuiltWidgetType{type_name_v<Ts>, Ts::kTypeUuid, TypeId::of<Ts>(), sizeof(Ts)}...}};
}

}  // namespace

WidgetConstructorContainer new_widget_constructor_container() {
  WidgetConstructorContainer container;
  for (const WidgetIdentity& row : kWidgetIdentities) {
    if (!row.registered) continue;
    for (const BuiltWidget& built : kBuiltWidgets) {
      if (built.type_name != row.type_name) continue;
      container.add_entry(built.type_uuid, built.constructor);
      break;
    }
  }
  return container;
}

std::span<const BuiltWidgetType> built_widget_types() {
  static const auto types = built_widget_types_of(BuiltWidgetTypes{});
  return types;
}

std::unique_ptr<Control> new_built_widget(std::string_view type_name) {
  for (const BuiltWidget& built : kBuiltWidgets) {
    if (built.type_name == type_name) return built.make();
  }
  return nullptr;
}

}  // namespace torvu
