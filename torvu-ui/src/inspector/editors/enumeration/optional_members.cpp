// The typed parts of the optional values' enumeration editors over the UI's own values, their
// two particular payloads and the registration of all 32.
#include "inspector/editors/enumeration/optional_instantiate.hpp"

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

TORVU_OPTIONAL_EDITOR_INSTANTIATE(char32_t)
TORVU_OPTIONAL_EDITOR_INSTANTIATE(Vector2<f32>)
TORVU_OPTIONAL_EDITOR_INSTANTIATE(Brush)
TORVU_OPTIONAL_EDITOR_INSTANTIATE(FontResource)
TORVU_OPTIONAL_EDITOR_INSTANTIATE(RcUiNodeHandle)
TORVU_OPTIONAL_EDITOR_INSTANTIATE(SelectionRange)
TORVU_OPTIONAL_EDITOR_INSTANTIATE(bool)
TORVU_OPTIONAL_EDITOR_INSTANTIATE(CursorIcon)

void register_optional_editors(PropertyEditorDefinitionContainer& container) {
#define TORVU_OPTIONAL_EDITOR_INSERT(E) container.insert(EnumPropertyEditorDefinition<std::optional<E>>::new_optional());
  TORVU_OPTIONAL_EDITOR_ELEMENTS(TORVU_OPTIONAL_EDITOR_INSERT)
#undef TORVU_OPTIONAL_EDITOR_INSERT
}

}  // namespace torvu
