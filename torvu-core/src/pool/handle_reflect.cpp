// The table functions every typed handle shares: a handle is its index and then its generation,
// whatever its element type.
#include <cstring>
#include <utility>

#include "torvu-core/pool/handle_reflect.hpp"

namespace torvu::handle_reflect_detail::shared_handle {

namespace {
const u32& index_of(const void* s) { return *static_cast<const u32*>(s); }
u32& index_of(void* s) { return *static_cast<u32*>(s); }
const u32& generation_of(const void* s) {
  return *reinterpret_cast<const u32*>(static_cast<const char*>(s) + kGenerationAt);
}
u32& generation_of(void* s) { return *reinterpret_cast<u32*>(static_cast<char*>(s) + kGenerationAt); }
}  // namespace

void fmt(const void* s, std::string& out, bool) { out += handle_detail::typed_debug_text(index_of(s), generation_of(s)); }

void fields_ref(const void* s, FieldsRefCallback f) {
  list_pair(INDEX_METADATA, GENERATION_METADATA, index_of(s), generation_of(s), f);
}
void fields_mut(void* s, FieldsMutCallback f) {
  list_pair_mut(INDEX_METADATA, GENERATION_METADATA, index_of(s), generation_of(s), f);
}

// The previous value goes back in the box that brought the new one.
SetResult set(const HandleFamily& c, void* s, ReflectBox value) {
  if (value.type_id() != c.id) return std::unexpected(std::move(value));
  void* other = value.get_mut().data();
  std::swap(index_of(s), index_of(other));
  std::swap(generation_of(s), generation_of(other));
  return value;
}

void set_field(const HandleFamily& c, void* s, std::string_view name, ReflectBox value,
               FunctionRef<void(SetFieldResult)> f) {
  reflect_detail::set_field_from_listing(c.table, s, name, std::move(value), f);
}
void field(const HandleFamily& c, const void* s, std::string_view name,
           FunctionRef<void(std::optional<ReflectRef>)> f) {
  reflect_detail::field_from_listing(c.table, s, name, f);
}
void field_mut(const HandleFamily& c, void* s, std::string_view name,
               FunctionRef<void(std::optional<ReflectMut>)> f) {
  reflect_detail::field_mut_from_listing(c.table, s, name, f);
}

AnyBox into_any(const HandleFamily& c, void* owned) { return AnyBox(owned, c.id, c.destroy); }

void as_handle(const HandleFamily& c, const void* s, FunctionRef<void(std::optional<ReflectHandleRef>)> f) {
  f(ReflectHandleRef(ReflectRef(s, c.table), c.shape));
}
void as_handle_mut(const HandleFamily& c, void* s, FunctionRef<void(std::optional<ReflectHandleMut>)> f) {
  f(ReflectHandleMut(ReflectMut(s, c.table), c.shape));
}

bool is_some(const void* s) { return index_of(s) != 0 || generation_of(s) != 0; }
void set_index(void* s, u32 index) { index_of(s) = index; }
u32 index(const void* s) { return index_of(s); }
void set_generation(void* s, u32 generation) { generation_of(s) = generation; }
u32 generation(const void* s) { return generation_of(s); }
ErasedHandle as_erased(const void* s) { return ErasedHandle(index_of(s), generation_of(s)); }

}  // namespace torvu::handle_reflect_detail::shared_handle
