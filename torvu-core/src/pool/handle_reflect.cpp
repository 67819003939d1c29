// The table functions every typed handle, and every list of them, shares: a handle is its index
// and then its generation, whatever its element type.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/reflect/debug_text.hpp"

namespace torvu::handle_reflect_detail::shared_table {

// Matches the name against the fields that c.table lists, so this family needs no field code of
// its own. The outcome reaches the caller only through f.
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

// Wraps the same storage without copying the value: the AnyBox gets the pointer together with the
// type id and the destroy function that belong to it.
AnyBox into_any(const TableFamily& c, void* owned) { return AnyBox(owned, c.id, c.destroy); }

}  // namespace torvu::handle_reflect_detail::shared_table

namespace torvu::handle_reflect_detail::shared_handle {

namespace {
// s must point at a handle whose index is the u32 at offset zero; the generation lies
// kGenerationAt bytes further on. The functions below reach a handle's numbers through these
// accessors and so need no element type.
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
  // A box of another type is handed back as the error, so the caller keeps its value and the
  // target is unchanged.
  if (value.type_id() != c.id) return std::unexpected(std::move(value));
  void* other = value.get_mut().data();
  // Swapping instead of overwriting is what leaves the old handle in the box: a target of 1:2 and
  // a box of 5:3 end as a target of 5:3 and a box of 1:2.
  std::swap(index_of(s), index_of(other));
  std::swap(generation_of(s), generation_of(other));
  return value;
}

// The view given to f is built on the address s, not on a copy, so it must not outlive the handle.
void as_handle(const HandleFamily& c, const void* s, FunctionRef<void(std::optional<ReflectHandleRef>)> f) {
  f(ReflectHandleRef(ReflectRef(s, c.table), c.shape));
}
void as_handle_mut(const HandleFamily& c, void* s, FunctionRef<void(std::optional<ReflectHandleMut>)> f) {
  f(ReflectHandleMut(ReflectMut(s, c.table), c.shape));
}

// Only the pair 0:0 counts as none; 0:1 and 3:0 are both some. No pool is consulted, so true does
// not mean that the object still exists.
bool is_some(const void* s) { return index_of(s) != 0 || generation_of(s) != 0; }
// Changes the index alone. The generation keeps its old value until set_generation is called, so
// between the two calls the handle is a mix of both pairs.
void set_index(void* s, u32 index) { index_of(s) = index; }
u32 index(const void* s) { return index_of(s); }
void set_generation(void* s, u32 generation) { generation_of(s) = generation; }
u32 generation(const void* s) { return generation_of(s); }
ErasedHandle as_erased(const void* s) { return ErasedHandle(index_of(s), generation_of(s)); }

}  // namespace torvu::handle_reflect_detail::shared_handle

namespace torvu::handle_reflect_detail::shared_handle_list {

namespace {
// Handles lie back to back, kHandleSize bytes apart. i must be below items.size; the callers here
// check that or loop within it.
const char* element_at(HandleItems items, usize i) { return items.data + i * kHandleSize; }
// The element table makes the box, as a typed list would: a handle is copied out.
ReflectBox boxed_element(const HandleListFamily& c, const void* element) {
  // The optional is dereferenced unchecked, so the element table must have a try_clone_box that
  // yields a box for every handle.
  return *c.element->try_clone_box(element);
}
}  // namespace

void fmt(const HandleListFamily& c, const void* s, std::string& out, bool alternate) {
  const HandleItems items = c.items(s);
  std::vector<std::string> texts;
  texts.reserve(items.size);
  // Each element is formatted through its own table, and the finished texts are then joined in the
  // common list layout.
  for (usize i = 0; i < items.size; ++i) texts.push_back(ReflectRef(element_at(items, i), c.element).debug(alternate));
  out += debug_text::list_text(texts, alternate);
}

SetResult set(const HandleListFamily& c, void* s, ReflectBox value) {
  if (value.type_id() != c.id) return std::unexpected(std::move(value));
  // The whole list trades places with the one in the box, so on success the caller gets the
  // previous list back, as with a single handle.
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
  // The views nest: the list view wraps an array view, which wraps the plain reflected value, so
  // all three work on the same s.
  f(ReflectListRef(ReflectArrayRef(ReflectRef(s, c.table), c.array), c.list));
}
void as_list_mut(const HandleListFamily& c, void* s, FunctionRef<void(std::optional<ReflectListMut>)> f) {
  f(ReflectListMut(ReflectArrayMut(ReflectMut(s, c.table), c.array), c.list));
}

ListInsertResult push(const HandleListFamily& c, void* s, ReflectBox value) {
  if (value.type_id() != c.element_id) return std::unexpected(std::move(value));
  // Appending is an insertion at the current size. c.insert is given only a pointer into the box,
  // which still owns its handle during the call.
  c.insert(s, c.items(s).size, value.get().data());
  return {};
}
std::optional<ReflectBox> pop(const HandleListFamily& c, void* s) {
  const HandleItems items = c.items(s);
  if (items.size == 0) return std::nullopt;
  // The copy must come before the erase, because the element pointer leads into the list's own
  // storage, which c.erase changes.
  ReflectBox last = boxed_element(c, element_at(items, items.size - 1));
  c.erase(s, items.size - 1);
  return last;
}
std::optional<ReflectBox> remove(const HandleListFamily& c, void* s, usize i) {
  const HandleItems items = c.items(s);
  // An index equal to the size is refused here but accepted by insert, where it means appending:
  // with three handles, remove takes 0 to 2 and insert takes 0 to 3.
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

namespace torvu::handle_reflect_detail::shared_handle {

namespace {
// What a by-name answer reads of a handle's table: its listing.
constexpr ReflectVTable listing_table() {
  // Just the two listing callbacks are set, so this table is good only for the by-name functions
  // below and must not be handed out as a handle's own table.
  ReflectVTable t;
  t.fields_ref = &fields_ref;
  t.fields_mut = &fields_mut;
  return t;
}
// One constant serves every handle type, since the listing finds index and generation at fixed
// offsets and asks nothing of the family.
constexpr ReflectVTable kListing = listing_table();
}  // namespace

void set_field(void* s, std::string_view name, ReflectBox value, FunctionRef<void(SetFieldResult)> f) {
  reflect_detail::set_field_from_listing(&kListing, s, name, std::move(value), f);
}
void field(const void* s, std::string_view name, FunctionRef<void(std::optional<ReflectRef>)> f) {
  reflect_detail::field_from_listing(&kListing, s, name, f);
}
void field_mut(void* s, std::string_view name, FunctionRef<void(std::optional<ReflectMut>)> f) {
  reflect_detail::field_mut_from_listing(&kListing, s, name, f);
}

}  // namespace torvu::handle_reflect_detail::shared_handle

namespace torvu::handle_reflect_detail::shared_handle_variable {

namespace {
// The flags sit kFlagsAt bytes into the variable and the handle at offset zero, which is why the
// same s can be passed straight to the shared_handle functions.
VariableFlags& flags_of(void* s) { return *reinterpret_cast<VariableFlags*>(static_cast<char*>(s) + kFlagsAt); }
const VariableFlags& flags_of(const void* s) {
  return *reinterpret_cast<const VariableFlags*>(static_cast<const char*>(s) + kFlagsAt);
}
// The mutable answers that reach into the value mark the variable first, whatever they answer.
void* marked(void* s) {
  // MODIFIED has a lasting effect: try_inherit below leaves a variable that carries it alone. The
  // mark is set before the outcome is known, so a name that is not found through field_mut sets it
  // too.
  flags_of(s).insert(VariableFlags::MODIFIED | VariableFlags::NEED_SYNC);
  return s;
}
// Covers the handle's bytes only, so two variables with different flags can still hold the same
// handle.
bool same_handle(const void* a, const void* b) { return std::memcmp(a, b, kHandleSize) == 0; }
}  // namespace

// The handle's text, then the flags: "[Idx: 1; Gen: 2] (flags:MOD)".
void fmt(const void* s, std::string& out, bool alternate) {
  shared_handle::fmt(s, out, alternate);
  out += " (flags:";
  out += flags_of(s).debug();
  out += ')';
}
std::string_view doc(const void*) { return ""; }
void fields_ref(const void* s, FieldsRefCallback f) { shared_handle::fields_ref(s, f); }
void fields_mut(void* s, FieldsMutCallback f) { shared_handle::fields_mut(s, f); }
void set_field(void* s, std::string_view name, ReflectBox value, FunctionRef<void(SetFieldResult)> f) {
  shared_handle::set_field(marked(s), name, std::move(value), f);
}
void field(const void* s, std::string_view name, FunctionRef<void(std::optional<ReflectRef>)> f) {
  shared_handle::field(s, name, f);
}
void field_mut(void* s, std::string_view name, FunctionRef<void(std::optional<ReflectMut>)> f) {
  shared_handle::field_mut(marked(s), name, f);
}
// A handle variable is neither an array nor a list, so these four answer nullopt; the two mutable
// ones still mark it.
void as_array(const void*, FunctionRef<void(std::optional<ReflectArrayRef>)> f) { f(std::nullopt); }
void as_array_mut(void* s, FunctionRef<void(std::optional<ReflectArrayMut>)> f) {
  marked(s);
  f(std::nullopt);
}
void as_list(const void*, FunctionRef<void(std::optional<ReflectListRef>)> f) { f(std::nullopt); }
void as_list_mut(void* s, FunctionRef<void(std::optional<ReflectListMut>)> f) {
  marked(s);
  f(std::nullopt);
}

SetResult set(const HandleVariableFamily& c, void* s, ReflectBox value) {
  // The handle's own table does the work at the same address and decides whether the box is
  // accepted. The mark is already made by then, so a refused value leaves the variable marked as
  // well.
  return c.value->set(marked(s), std::move(value));
}

// The variable gives up its handle: a new box of the handle alone.
AnyBox into_any(const HandleVariableFamily& c, void* owned) {
  // The handle has to be copied out before destroy, which ends the variable that owned points to.
  std::optional<ReflectBox> value = c.clone(owned);
  c.variable->destroy(owned);
  return std::move(*value).into_any();
}

void as_variable(const HandleVariableFamily& c, const void* s,
                 FunctionRef<void(std::optional<ReflectInheritableVariableRef>)> f) {
  f(ReflectInheritableVariableRef(ReflectRef(s, c.variable), c.shape));
}
void as_variable_mut(const HandleVariableFamily& c, void* s,
                     FunctionRef<void(std::optional<ReflectInheritableVariableMut>)> f) {
  f(ReflectInheritableVariableMut(ReflectMut(s, c.variable), c.shape));
}

InheritResult try_inherit(const HandleVariableFamily& c, void* s, ReflectInheritableVariableRef parent) {
  const ReflectRef parent_value = parent.inner_value_ref();
  // The type is compared before the flag, so a parent of the wrong type is an error even for a
  // variable that would not have inherited. A modified variable answers with an empty optional and
  // keeps its handle.
  if (parent_value.type_id() != c.value_id) return std::unexpected(InheritError{c.value_name, parent_value.type_name()});
  if (flags_of(s).contains(VariableFlags::MODIFIED)) return std::optional<ReflectBox>();
  // The previous handle goes back in a box, as any variable's previous value does.
  std::optional<ReflectBox> previous = c.clone(s);
  // Only the handle's bytes are copied and marked is not called, so the variable's flags stay as
  // they were and a later call can inherit again.
  std::memcpy(s, parent_value.data(), kHandleSize);
  return std::optional<ReflectBox>(std::move(*previous));
}

bool value_equals(const HandleVariableFamily& c, const void* s, ReflectInheritableVariableRef other) {
  bool equal = false;
  other.as_reflect([&](ReflectRef value) {
    // The id is tested before the bytes, because any.ptr is known to lead to a handle only once
    // the ids match. For another type equal stays false.
    value.as_any([&](AnyRef any) { equal = any.id == c.value_id && same_handle(s, any.ptr); });
  });
  return equal;
}

}  // namespace torvu::handle_reflect_detail::shared_handle_variable
