#include "client/ui/widget_handle_reflect.hpp"

#include "torvu-ui/control.hpp"

namespace torvu::reflect_detail {

template <>
const ReflectVTable* field_vtable_of<Handle<UiNode>>() {
  return &reflect_vtable<Handle<UiNode>>;
}

}  // namespace torvu::reflect_detail
