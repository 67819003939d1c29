// The table functions every typed handle, and every list of them, shares: a handle is its index
// and then its generation, whatever its element type.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/reflect/debug_text.hpp"

namespace torvu::handle_reflect_detail::shared_table {

void set_field(const TableFamily& c, void* s, std::string_view name, ReflectBox value,
               FunctionRef<void(SetFieldResult)> f) {
  reflect_detail::set_field_from_listing(c.table, s, name, std::move(value), f);
}
void field(const TableFamily& c, const void* s, std::string_view name,
           FunctionRef<void(std::optional<ReflectRef>)> f) {
  reflect_detail::field_from_listing(c.table, s, name, f);
}
void field_mut(const TableFamily& c, void* s, std::string_view name,
               FunctionRef<void(std::optional<ReflectMut>)> f) {
  reflect_detail::field_mut_from_listing(c.table, s, name, f);
}

AnyBox into_any(const TableFamily& c, void* owned) { return AnyBox(owned, c.id, c.destroy); }

}  // namespace torvu::handle_reflect_detail::shared_table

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

namespace torvu::handle_reflect_detail::shared_handle_list {

namespace {
const char* element_at(HandleItems items, usize i) { return items.data + i * kHandleSize; }
// The element table makes the box, as a typed list would: a handle is copied out.
ReflectBox boxed_element(const HandleListFamily& c, const void* element) {
  return *c.element->try_clone_box(element);
}
}  // namespace

void fmt(const HandleListFamily& c, const void* s, std::string& out, bool alternate) {
  const HandleItems items = c.items(s);
  std::vector<std::string> texts;
  texts.reserve(items.size);
  for (usize i = 0; i < items.size; ++i) texts.push_back(ReflectRef(element_at(items, i), c.element).debug(alternate));
  out += debug_text::list_text(texts, alternate);
}

SetResult set(const HandleListFamily& c, void* s, ReflectBox value) {
  if (value.type_id() != c.id) return std::unexpected(std::move(value));
  c.swap(s, value.get_mut().data());
  return value;
}

void as_array(const HandleListFamily& c, const void* s, FunctionRef<void(std::optional<ReflectArrayRef>)> f) {
  f(ReflectArrayRef(ReflectRef(s, c.table), c.array));
}
void as_array_mut(const HandleListFamily& c, void* s, FunctionRef<void(std::optional<ReflectArrayMut>)> f) {
  f(ReflectArrayMut(ReflectMut(s, c.table), c.array));
}
void as_list(const HandleListFamily& c, const void* s, FunctionRef<void(std::optional<ReflectListRef>)> f) {
  f(ReflectListRef(ReflectArrayRef(ReflectRef(s, c.table), c.array), c.list));
}
void as_list_mut(const HandleListFamily& c, void* s, FunctionRef<void(std::optional<ReflectListMut>)> f) {
  f(ReflectListMut(ReflectArrayMut(ReflectMut(s, c.table), c.array), c.list));
}

ListInsertResult push(const HandleListFamily& c, void* s, ReflectBox value) {
  if (value.type_id() != c.element_id) return std::unexpected(std::move(value));
  c.insert(s, c.items(s).size, value.get().data());
  return {};
}
std::optional<ReflectBox> pop(const HandleListFamily& c, void* s) {
  const HandleItems items = c.items(s);
  if (items.size == 0) return std::nullopt;
  ReflectBox last = boxed_element(c, element_at(items, items.size - 1));
  c.erase(s, items.size - 1);
  return last;
}
std::optional<ReflectBox> remove(const HandleListFamily& c, void* s, usize i) {
  const HandleItems items = c.items(s);
  if (i >= items.size) return std::nullopt;
  ReflectBox removed = boxed_element(c, element_at(items, i));
  c.erase(s, i);
  return removed;
}
// A position past the end (it may come from stale UI state) is refused like a value of the wrong
// type: shifting from there would write past the elements.
ListInsertResult insert(const HandleListFamily& c, void* s, usize i, ReflectBox value) {
  if (i > c.items(s).size || value.type_id() != c.element_id) return std::unexpected(std::move(value));
  c.insert(s, i, value.get().data());
  return {};
}

}  // namespace torvu::handle_reflect_detail::shared_handle_list
