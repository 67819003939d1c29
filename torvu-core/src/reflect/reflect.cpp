/*
 * Gives reflected values their text forms and their access to fields by name. A field is found in
 * one of three ways: in the listing a value's table produces, by the single name "self", or in a
 * record's entries. Lookups hand their answer to a callback instead of returning it, so the
 * listing behind it need only last for that call. Shared records work out their field offsets on
 * the first listing, publish them through an atomic in the layout, and build later listings from
 * them. A refused set carries the value back to the caller inside the error.
 */
#include "torvu-core/reflect/reflect.hpp"

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>

#include <fmt/format.h>

#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/reflector.hpp"
#include "torvu-core/reflect/shared_record.hpp"

namespace torvu {
namespace reflect_cpp {

// splitmix64's finaliser: a bijection, so distinct addresses keep distinct values.
u64 reflect_mix(u64 x) {
  // Adding first keeps zero from mapping to zero, which the shifts and multiplications below would
  // do by themselves.
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

// Cuts at the first '@' only: "a@b" gives "b", "a@b@c" gives "b@c", and a name without one comes
// back whole. The result is a view into the argument, so it lives no longer than that text.
std::string_view after_at(std::string_view name) {
  const auto at = name.find('@');
  return at == std::string_view::npos ? name : name.substr(at + 1);
}

// An empty name counts as not positional, so a field named "3@" is printed by name and not as a
// tuple item.
bool is_positional(std::string_view name) {
  if (name.empty()) return false;
  for (const char c : name) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace reflect_cpp

// The bits come from the tag's address, so they tell types apart within one process but may differ
// in the next run. Don't store them or send them elsewhere.
TypeId::Bits TypeId::bits() const {
  const auto address = static_cast<u64>(reinterpret_cast<uintptr_t>(tag_));
  // The two halves mix different inputs through a bijection, so they differ from each other, and
  // the low half alone already separates two tags.
  return Bits{reflect_cpp::reflect_mix(address ^ 0x7f4a7c159e3779b9ull), reflect_cpp::reflect_mix(address)};
}

// Prints the high half first, each half padded to 16 digits, so the text has the same length for
// every id.
std::string TypeId::debug() const {
  const Bits b = bits();
  return fmt::format("TypeId(0x{:016x}{:016x})", b.high, b.low);
}

std::string ReflectRef::debug(bool alternate) const {
  std::string out;
  fmt(out, alternate);
  return out;
}

std::string CastError::debug(bool alternate) const {
  std::string name;
  debug_text::append_quoted(name, property_name);
  const std::array<debug_text::Field, 3> fields{{{"property_name", std::move(name)},
                                                 {"expected_type_id", expected_type_id.debug()},
                                                 {"actual_type_id", actual_type_id.debug()}}};
  return debug_text::struct_text("TypeMismatch", fields, alternate);
}

// Joins the parts with '|': both known flags give "MOD|SYNC". Bits outside those two add one empty
// part, so MODIFIED with another bit gives "MOD|".
std::string VariableFlags::debug() const {
  if (bits == 0) return "NONE";
  std::string out;
  bool first = true;
  auto push = [&](std::string_view text) {
    if (!first) out += '|';
    out += text;
    first = false;
  };
  if (contains(MODIFIED)) push("MOD");
  if (contains(NEED_SYNC)) push("SYNC");
  if ((bits & ~(MODIFIED.bits | NEED_SYNC.bits)) != 0) push("");
  return out;
}

std::string InheritError::to_string() const {
  return fmt::format("Child type ({}) does not match parent type ({})", child_type, parent_type);
}

namespace reflect_detail {

// A value without fields still runs the callback, with an empty list, so callers can rely on being
// called.
void list_nothing(const void*, FieldsRefCallback f) { f({}); }
void list_nothing_mut(void*, FieldsMutCallback f) { f({}); }
std::span<const TypeId> no_derived_types(const void*) { return {}; }
std::optional<ReflectBox> no_clone(const void*) { return std::nullopt; }
// The refused value travels back as the error, so the caller gets ownership again instead of
// losing it.
SetResult refuse_set(void*, ReflectBox value) { return std::unexpected(std::move(value)); }
bool holds_none() { return true; }

// Finds a field through the table's own listing. The callback runs inside the listing's callback,
// because the listed items may be gone once that returns. If two fields share a name, the first
// one wins.
void field_from_listing(const ReflectVTable* vt, const void* self, std::string_view name,
                        FunctionRef<void(std::optional<ReflectRef>)> f) {
  bool found = false;
  vt->fields_ref(self, [&](std::span<const FieldRef> fields) {
    for (const FieldRef& field : fields) {
      if (field.descriptor->name == name) {
        found = true;
        f(field.value.field_value_as_reflect());
        return;
      }
    }
  });
  // The flag keeps a hit from being followed by a second, empty answer.
  if (!found) f(std::nullopt);
}

void field_mut_from_listing(const ReflectVTable* vt, void* self, std::string_view name,
                            FunctionRef<void(std::optional<ReflectMut>)> f) {
  bool found = false;
  vt->fields_mut(self, [&](std::span<FieldMut> fields) {
    for (const FieldMut& field : fields) {
      if (field.descriptor->name == name) {
        found = true;
        f(field.value.field_value_as_reflect_mut());
        return;
      }
    }
  });
  if (!found) f(std::nullopt);
}

namespace reflect_cpp {
// A refusal is reworded as WrongValueType, with the type name of the field and the value that did
// not fit. On success the caller receives what the field's own set returned.
SetFieldResult set_found_field(ReflectMut field, ReflectBox value) {
  SetResult result = field.set(std::move(value));
  if (result) return std::move(*result);
  return std::unexpected(
      FieldSetError{FieldSetError::WrongValueType{field.type_name(), std::move(result.error())}});
}

SetFieldResult missing_field(std::string_view name, ReflectBox value) {
  return std::unexpected(FieldSetError{FieldSetError::MissingField{std::string(name), std::move(value)}});
}
}  // namespace reflect_cpp

// Unlike the two lookups above, this keeps the outcome and calls f only after the listing has
// ended, since the outcome owns its data. The value is moved once: into the first matching field,
// or into the MissingField error if none matched.
void set_field_from_listing(const ReflectVTable* vt, void* self, std::string_view name, ReflectBox value,
                            FunctionRef<void(SetFieldResult)> f) {
  std::optional<SetFieldResult> result;
  vt->fields_mut(self, [&](std::span<FieldMut> fields) {
    for (const FieldMut& field : fields) {
      if (field.descriptor->name == name) {
        result.emplace(
            reflect_cpp::set_found_field(field.value.field_value_as_reflect_mut(), std::move(value)));
        return;
      }
    }
  });
  if (!result) result.emplace(reflect_cpp::missing_field(name, std::move(value)));
  f(std::move(*result));
}

// For a value that presents itself as its own single field: "self" leads back to the same address
// and table, and other names find nothing.
void field_self(const ReflectVTable* vt, const void* self, std::string_view name,
                FunctionRef<void(std::optional<ReflectRef>)> f) {
  if (name == "self") {
    f(ReflectRef(self, vt));
  } else {
    f(std::nullopt);
  }
}

void field_mut_self(const ReflectVTable* vt, void* self, std::string_view name,
                    FunctionRef<void(std::optional<ReflectMut>)> f) {
  if (name == "self") {
    f(ReflectMut(self, vt));
  } else {
    f(std::nullopt);
  }
}

void set_field_self(const ReflectVTable* vt, void* self, std::string_view name, ReflectBox value,
                    FunctionRef<void(SetFieldResult)> f) {
  if (name == "self") {
    f(reflect_cpp::set_found_field(ReflectMut(self, vt), std::move(value)));
  } else {
    f(reflect_cpp::missing_field(name, std::move(value)));
  }
}

namespace reflect_cpp {
// A linear search by full name, including any part before '@'. The pointer leads into the caller's
// entries, and null means no match.
const FieldEntry* find_entry(std::span<const FieldEntry> entries, std::string_view name) {
  for (const FieldEntry& entry : entries) {
    if (entry.descriptor.name == name) return &entry;
  }
  return nullptr;
}
}  // namespace reflect_cpp

void record_field(std::span<const FieldEntry> entries, const void* self, std::string_view name,
                  FunctionRef<void(std::optional<ReflectRef>)> f) {
  if (const FieldEntry* entry = reflect_cpp::find_entry(entries, name)) {
    // An entry's address function takes a mutable owner, so the const is cast away here; the field
    // is handed on as a ReflectRef.
    f(ReflectRef(entry->address(const_cast<void*>(self)), entry->vtable()));
  } else {
    f(std::nullopt);
  }
}

void record_field_mut(std::span<const FieldEntry> entries, void* self, std::string_view name,
                      FunctionRef<void(std::optional<ReflectMut>)> f) {
  if (const FieldEntry* entry = reflect_cpp::find_entry(entries, name)) {
    f(ReflectMut(entry->address(self), entry->vtable()));
  } else {
    f(std::nullopt);
  }
}

void record_set_field(std::span<const FieldEntry> entries, void* self, std::string_view name,
                      ReflectBox value, FunctionRef<void(SetFieldResult)> f) {
  if (const FieldEntry* entry = reflect_cpp::find_entry(entries, name)) {
    const ReflectMut field(entry->address(self), entry->vtable());
    // Without a setter the value goes straight into the field through its table. A setter instead
    // receives the whole owner, so it can update more than the field itself.
    if (entry->setter == nullptr) return f(reflect_cpp::set_found_field(field, std::move(value)));
    // The setter takes the value only as its exact type, so a refused value is neither stored
    // nor marked: the property keeps following its prefab and nothing is resent.
    SetResult stored = entry->setter(self, std::move(value));
    if (stored) return f(std::move(*stored));
    f(std::unexpected(
        FieldSetError{FieldSetError::WrongValueType{field.type_name(), std::move(stored.error())}}));
  } else {
    f(reflect_cpp::missing_field(name, std::move(value)));
  }
}

namespace shared_record {

namespace {
// Listings of up to this many fields are built on the stack (a widget record's fit), longer
// ones on the heap.
constexpr usize kStackFields = 32;

// The record's fields as offsets and tables. A record's fields are its own members (the entries'
// addresses are member accesses), so the offsets found on one value hold for every value of
// the type. Threads that race here compute the same answer; one keeps its copy.
[[gnu::noinline]] const SharedRecordField* resolve_fields(const SharedRecordLayout& layout,
                                                          const void* self) {
  // Also the expected value of the exchange below, so it must still be null there. A record
  // without entries returns null and publishes nothing, which is fine because its listing never
  // indexes the array.
  const SharedRecordField* known = nullptr;
  if (layout.entries.empty()) return known;
  auto made = std::make_unique<SharedRecordField[]>(layout.entries.size());
  const auto* base = static_cast<const std::byte*>(self);
  void* owner = const_cast<void*>(self);
  for (usize i = 0; i < layout.entries.size(); ++i) {
    const FieldEntry& entry = layout.entries[i];
    const auto* at = static_cast<const std::byte*>(entry.address(owner));
    // For example, a record at 0x1000 with a member at 0x1018 stores offset 24.
    made[i] = SharedRecordField{static_cast<usize>(at - base), entry.vtable()};
  }
  // If another thread published first, the exchange writes that thread's array into known, and the
  // unique_ptr frees this one. Release ordering makes the filled elements visible to whoever loads
  // the pointer.
  if (layout.fields->resolved.compare_exchange_strong(known, made.get(), std::memory_order_acq_rel)) {
    return made.release();  // kept for the life of the process
  }
  return known;
}
// The acquire load pairs with the release in resolve_fields: a thread that sees the pointer also
// sees the finished elements behind it.
const SharedRecordField* resolved_fields(const SharedRecordLayout& layout, const void* self) {
  const SharedRecordField* known = layout.fields->resolved.load(std::memory_order_acquire);
  return known != nullptr ? known : resolve_fields(layout, self);
}

// The listing of every field, or of those a variable walk enters, built in place.
template <class Item, class Value, class Self, class F>
void list_fields(const SharedRecordLayout& layout, Self* self, bool all, F f) {
  const usize wanted = all ? layout.entries.size() : layout.variable_fields.size();
  // Raw bytes, so that unused places cost no construction. The items live in this frame or in
  // heap, so the span given to f must not be kept after f returns.
  alignas(Item) std::byte storage[kStackFields * sizeof(Item)];
  std::unique_ptr<std::byte[]> heap;
  Item* items = reinterpret_cast<Item*>(storage);
  // A list of 32 items still fits the stack buffer; 33 takes the heap. The assertion matters there
  // because a byte array from new has only the default alignment.
  if (wanted > kStackFields) {
    static_assert(alignof(Item) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    heap = std::make_unique_for_overwrite<std::byte[]>(wanted * sizeof(Item));
    items = reinterpret_cast<Item*>(heap.get());
  }
  // No destructor is run on the items placed in the buffer, which is correct only while they have
  // nothing to destroy.
  static_assert(std::is_trivially_destructible_v<Item>);
  const SharedRecordField* fields = resolved_fields(layout, self);
  auto* base = static_cast<std::byte*>(const_cast<void*>(static_cast<const void*>(self)));
  // Here at is the place in the list and i the place in the entries. With variable_fields {2, 5},
  // entries 2 and 5 land in places 0 and 1.
  const auto add = [&](usize at, usize i) {
    new (&items[at]) Item{&layout.entries[i].descriptor, Value(base + fields[i].offset, fields[i].vtable)};
  };
  if (all) {
    for (usize i = 0; i < wanted; ++i) add(i, i);
  } else {
    for (usize i = 0; i < wanted; ++i) add(i, layout.variable_fields[i]);
  }
  f(std::span<Item>(items, wanted));
}
}  // namespace

void fields_ref(const SharedRecordLayout& layout, const void* self, FieldsRefCallback f) {
  list_fields<FieldRef, FieldValueRef>(layout, self, true, [&](std::span<FieldRef> list) { f(list); });
}
void fields_mut(const SharedRecordLayout& layout, void* self, FieldsMutCallback f) {
  list_fields<FieldMut, FieldValueMut>(layout, self, true, [&](std::span<FieldMut> list) { f(list); });
}
// Lists only the entries named by variable_fields, so a variable walk does not visit the rest of
// the record.
void variable_fields_mut(const SharedRecordLayout& layout, void* self, FieldsMutCallback f) {
  list_fields<FieldMut, FieldValueMut>(layout, self, false, [&](std::span<FieldMut> list) { f(list); });
}
std::span<const TypeId> derived_types(const SharedRecordLayout& layout, const void* self) {
  (void)self;
  return layout.derived;
}
void field(const SharedRecordLayout& layout, const void* self, std::string_view name,
           FunctionRef<void(std::optional<ReflectRef>)> f) {
  record_field(layout.entries, self, name, f);
}
void field_mut(const SharedRecordLayout& layout, void* self, std::string_view name,
               FunctionRef<void(std::optional<ReflectMut>)> f) {
  record_field_mut(layout.entries, self, name, f);
}
void set_field(const SharedRecordLayout& layout, void* self, std::string_view name, ReflectBox value,
               FunctionRef<void(SetFieldResult)> f) {
  record_set_field(layout.entries, self, name, std::move(value), f);
}
void fmt(const SharedRecordLayout& layout, const void* self, std::string& out, bool alternate) {
  record_fmt(short_type_name(layout.type_name), layout.entries, self, out, alternate);
}
AnyBox into_any(const SharedRecordLayout& layout, void* owned) {
  return AnyBox(owned, layout.type, layout.destroy);
}

}  // namespace shared_record

// Appends the record to out as a bare name if it has no fields, as a tuple if all names after '@'
// are digits, and otherwise as a struct. Fields "0" and "1" make a tuple, while "0" and "x" make a
// struct.
void record_fmt(std::string_view name, std::span<const FieldEntry> entries, const void* self,
                std::string& out, bool alternate) {
  if (entries.empty()) {
    out += name;
    return;
  }
  void* owner = const_cast<void*>(self);
  bool positional = true;
  // The names are spelled from torvu down because reflect_detail has a reflect_cpp of its own,
  // which would be found first and lacks these functions.
  for (const FieldEntry& entry : entries)
    positional =
        positional && torvu::reflect_cpp::is_positional(torvu::reflect_cpp::after_at(entry.descriptor.name));
  std::vector<std::string> values;
  values.reserve(entries.size());
  // Each value is formatted by its own table into its own string, so nested records pass through
  // here again with the same alternate setting.
  for (const FieldEntry& entry : entries) {
    std::string text;
    entry.vtable()->fmt(entry.address(owner), text, alternate);
    values.push_back(std::move(text));
  }
  if (positional) {
    out += debug_text::tuple_text(name, values, alternate);
    return;
  }
  std::vector<debug_text::Field> fields;
  fields.reserve(entries.size());
  for (usize i = 0; i < entries.size(); ++i)
    fields.push_back({torvu::reflect_cpp::after_at(entries[i].descriptor.name), values[i]});
  out += debug_text::struct_text(name, fields, alternate);
}

// The template arguments are cut off before the last "::" is sought, or a "::" inside them would
// be taken: "a::B<c::D>" gives "B", not "D>".
std::string_view short_type_name(std::string_view type_name) {
  const std::string_view path = type_name.substr(0, type_name.find('<'));
  const auto colons = path.rfind("::");
  return colons == std::string_view::npos ? path : path.substr(colons + 2);
}

}  // namespace reflect_detail
}  // namespace torvu
