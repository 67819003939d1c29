#pragma once

// The reflection table of a widget handle (`Handle<UiNode>`), for records that reflect widget
// handles but include the engine's headers, which cannot sit beside the UI toolkit's in one
// translation unit. Include this before the record's field table is instantiated.
#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/reflect/record.hpp"

namespace torvu {
class UiNode;
namespace reflect_detail {
// Defined beside the UI toolkit's headers (widget_handle_reflect.cpp).
template <>
const ReflectVTable* field_vtable_of<Handle<UiNode>>();
}  // namespace reflect_detail
}  // namespace torvu
