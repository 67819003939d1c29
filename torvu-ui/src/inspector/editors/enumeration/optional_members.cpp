// The typed parts of the 32 optional values' enumeration editors (the UI's own values, numbers and
// rectangles of numbers), their two particular payloads and their registration.
#include "inspector/editors/enumeration/optional_instantiate.hpp"

namespace torvu {

// Payload for a newly picked Some: an embedded resource around a Font whose page_size is 0. The
// field is set before the move, because the resource takes over the font.
FontResource OptionalPayload<FontResource>::make() {
  Font font;
  font.page_size = 0;
  return FontResource::new_embedded(std::move(font));
}

// The new Some holds a NONE handle, so picking it creates no widget: the optional is set although
// it refers to no node.
RcUiNodeHandle OptionalPayload<RcUiNodeHandle>::make() { return RcUiNodeHandle(Handle<UiNode>::NONE); }

namespace optional_editors {

// The position is the index: the drop-down lists the names in this order, so None is 0 and Some is
// 1, and route ignores an index of 2 or more.
std::vector<std::string> variant_names() { return {"None", "Some"}; }
void panic_unreachable() { panic("internal error: entered unreachable code"); }

}  // namespace optional_editors

// Takes the bare element type, as the macro adds std::optional itself.
TORVU_OPTIONAL_EDITOR_INSTANTIATE(char32_t)
TORVU_OPTIONAL_EDITOR_INSTANTIATE(Vector2<f32>)
TORVU_OPTIONAL_EDITOR_INSTANTIATE(Brush)
TORVU_OPTIONAL_EDITOR_INSTANTIATE(FontResource)
TORVU_OPTIONAL_EDITOR_INSTANTIATE(RcUiNodeHandle)
TORVU_OPTIONAL_EDITOR_INSTANTIATE(SelectionRange)
TORVU_OPTIONAL_EDITOR_INSTANTIATE(bool)
TORVU_OPTIONAL_EDITOR_INSTANTIATE(CursorIcon)

TORVU_OPTIONAL_EDITOR_INSTANTIATE(isize)
TORVU_OPTIONAL_EDITOR_INSTANTIATE(usize)
TORVU_OPTIONAL_EDITOR_INSTANTIATE(u8)
TORVU_OPTIONAL_EDITOR_INSTANTIATE(i8)
TORVU_OPTIONAL_EDITOR_INSTANTIATE(u16)
TORVU_OPTIONAL_EDITOR_INSTANTIATE(i16)
TORVU_OPTIONAL_EDITOR_INSTANTIATE(u32)
TORVU_OPTIONAL_EDITOR_INSTANTIATE(i32)
TORVU_OPTIONAL_EDITOR_INSTANTIATE(u64)
TORVU_OPTIONAL_EDITOR_INSTANTIATE(i64)
TORVU_OPTIONAL_EDITOR_INSTANTIATE(f32)
TORVU_OPTIONAL_EDITOR_INSTANTIATE(f64)

TORVU_OPTIONAL_EDITOR_INSTANTIATE(Rect<isize>)
TORVU_OPTIONAL_EDITOR_INSTANTIATE(Rect<usize>)
TORVU_OPTIONAL_EDITOR_INSTANTIATE(Rect<u8>)
TORVU_OPTIONAL_EDITOR_INSTANTIATE(Rect<i8>)
TORVU_OPTIONAL_EDITOR_INSTANTIATE(Rect<u16>)
TORVU_OPTIONAL_EDITOR_INSTANTIATE(Rect<i16>)
TORVU_OPTIONAL_EDITOR_INSTANTIATE(Rect<u32>)
TORVU_OPTIONAL_EDITOR_INSTANTIATE(Rect<i32>)
TORVU_OPTIONAL_EDITOR_INSTANTIATE(Rect<u64>)
TORVU_OPTIONAL_EDITOR_INSTANTIATE(Rect<i64>)
TORVU_OPTIONAL_EDITOR_INSTANTIATE(Rect<f32>)
TORVU_OPTIONAL_EDITOR_INSTANTIATE(Rect<f64>)

void register_optional_editors(PropertyEditorDefinitionContainer& container) {
  // Registration draws its types from OptionalEditorElements, each wrapped in std::optional, and
  // not from the lines above, so a new element has to be added in both places.
  enumeration_members::register_block(container, type_list_map<std::optional, OptionalEditorElements>{});
}

}  // namespace torvu
