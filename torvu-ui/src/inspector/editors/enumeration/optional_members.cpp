// The typed parts of the optional values' enumeration editors, compiled once for each of the 32
// element types, their two particular payloads and their registration.
#include "torvu-ui/inspector/editors/container.hpp"
#include "torvu-ui/inspector/editors/enumeration_impl.hpp"
#include "torvu-ui/inspector/editors/enumeration_optional.hpp"

namespace torvu {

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

#define TORVU_OPTIONAL_EDITOR_INSTANTIATE(E)                                                                 \
  template class ReflectedAs<EnumPropertyEditor<std::optional<E>>, Control>;                                \
  template class ControlOf<EnumPropertyEditor<std::optional<E>>, ComponentQueries::OwnTypeOnly>;            \
  template class EnumPropertyEditor<std::optional<E>>;                                                      \
  template class EnumPropertyEditorDefinition<std::optional<E>>;                                            \
  template ErasedVariantFunctions erase_variant_functions<std::optional<E>>(                                \
      const EnumVariantFunctions<std::optional<E>>&);
TORVU_OPTIONAL_EDITOR_ELEMENTS(TORVU_OPTIONAL_EDITOR_INSTANTIATE)
#undef TORVU_OPTIONAL_EDITOR_INSTANTIATE

void register_optional_editors(PropertyEditorDefinitionContainer& container) {
#define TORVU_OPTIONAL_EDITOR_INSERT(E) container.insert(EnumPropertyEditorDefinition<std::optional<E>>::new_optional());
  TORVU_OPTIONAL_EDITOR_ELEMENTS(TORVU_OPTIONAL_EDITOR_INSERT)
#undef TORVU_OPTIONAL_EDITOR_INSERT
}

}  // namespace torvu
