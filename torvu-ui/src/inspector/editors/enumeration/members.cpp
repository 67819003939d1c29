// The typed parts of the enumeration editors (cast, type identity, name, UUID), compiled once for
// each of the thirteen enumerations and the 32 optional values (the UI's own values, numbers and
// rectangles of numbers), their particular payloads and their registration. One unit: the two
// families read the same headers, and apart each paid for them.
#include "torvu-texture/texture.hpp"
#include "torvu-ui/inspector/editors/container.hpp"
#include "torvu-ui/inspector/editors/enumeration_impl.hpp"
#include "torvu-ui/inspector/editors/enumeration_members.hpp"
#include "torvu-ui/inspector/editors/enumeration_optional.hpp"

namespace torvu {

namespace enumeration_members {

constexpr usize kTextureCase = 4;
static_assert(std::is_same_v<std::variant_alternative_t<kTextureCase, StyleProperty::Cases>, StyleProperty::TextureCase>);

StyleProperty make_style_property(usize index) {
  if (index == kTextureCase) {
    return StyleProperty(TextureResource::new_embedded(Texture()));
  }
  return NamesTable<StyleProperty>::make(index);
}

}  // namespace enumeration_members

template <>
EnumVariantFunctions<StyleProperty> default_variant_functions<StyleProperty>() {
  EnumVariantFunctions<StyleProperty> functions = names_table_functions<StyleProperty>();
  functions.make_variant = &enumeration_members::make_style_property;
  return functions;
}

FontResource OptionalPayload<FontResource>::make() {
  Font font;
  font.page_size = 0;
  return FontResource::new_embedded(std::move(font));
}

RcUiNodeHandle OptionalPayload<RcUiNodeHandle>::make() { return RcUiNodeHandle(Handle<UiNode>::NONE); }

namespace optional_editors {

std::vector<std::string> variant_names() { return {"None", "Some"}; }
void panic_unreachable() { panic("internal error: entered unreachable code"); }

}  // namespace optional_editors

// ---- The members -------------------------------------------------------------------------------

#define TORVU_ENUMERATION_EDITOR_INSTANTIATE(T)                                              \
  template class ReflectedAs<EnumPropertyEditor<T>, Control>;                                \
  template class ControlOf<EnumPropertyEditor<T>, ComponentQueries::OwnTypeOnly>;            \
  template class EnumPropertyEditor<T>;                                                      \
  template class EnumPropertyEditorDefinition<T>;                                            \
  template const EnumDefinitionType& enum_definition_type<T>();
#define TORVU_ENUMERATION_EDITOR_BUILD(T)                      \
  template Handle<UiNode> EnumPropertyEditorBuilder::build<T>( \
      BuildContext&, const EnumPropertyEditorDefinition<T>&, const T&, f32, std::string_view, bool) &&;
TORVU_ENUMERATION_EDITOR_VALUES(TORVU_ENUMERATION_EDITOR_INSTANTIATE)
TORVU_ENUMERATION_EDITOR_VALUES(TORVU_ENUMERATION_EDITOR_BUILD)
#define TORVU_OPTIONAL_EDITOR_INSTANTIATE(E) TORVU_ENUMERATION_EDITOR_INSTANTIATE(std::optional<E>)
TORVU_OPTIONAL_EDITOR_ELEMENTS(TORVU_OPTIONAL_EDITOR_INSTANTIATE)
#undef TORVU_OPTIONAL_EDITOR_INSTANTIATE
#undef TORVU_ENUMERATION_EDITOR_BUILD
#undef TORVU_ENUMERATION_EDITOR_INSTANTIATE

void register_enumeration_editors(PropertyEditorDefinitionContainer& container) {
  enumeration_members::register_block(container, EnumerationEditorValues{});
}

void register_optional_editors(PropertyEditorDefinitionContainer& container) {
  enumeration_members::register_block(container, type_list_map<std::optional, OptionalEditorElements>{});
}

}  // namespace torvu
