#pragma once

// What a reflection table of T answers beside its fields and by-name access, as texts, for tests
// that hold a table made from a shared body to the one the general builder makes: two tables
// answer alike exactly when the lists are equal.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "torvu-core/reflect/reflect.hpp"
#include "torvu-core/reflect/reflector.hpp"
#include "torvu-core/reflect/text.hpp"

namespace torvu::table_answers {

// Identity and texts, which optional slots are filled, the held-types answers.
template <class T>
void describe_slots(const ReflectVTable& table, std::vector<std::string>& out) {
  const auto slot = [&](const char* name, const void* p) { out.push_back(fmt::format("{} {}", name, p != nullptr)); };
  out.push_back(fmt::format("type {} {} '{}' {}", table.type_id == TypeId::of<T>(), table.own_type_name,
                            table.doc_text, table.assembly_name_text));
  slot("type_name", reinterpret_cast<const void*>(table.type_name));
  slot("doc", reinterpret_cast<const void*>(table.doc));
  slot("assembly_name", reinterpret_cast<const void*>(table.assembly_name));
  slot("as_any", reinterpret_cast<const void*>(table.as_any));
  slot("as_any_mut", reinterpret_cast<const void*>(table.as_any_mut));
  slot("as_reflect", reinterpret_cast<const void*>(table.as_reflect));
  slot("as_reflect_mut", reinterpret_cast<const void*>(table.as_reflect_mut));
  slot("variable_fields_mut", reinterpret_cast<const void*>(table.variable_fields_mut));
  slot("variable_shape", table.variable_shape);
  out.push_back(fmt::format("holds {} {}", table.holds_no_variables(), table.holds_same_types()));
}

// How many of the ten views answer none.
inline void describe_views(const ReflectMut& view, std::vector<std::string>& out) {
  int none = 0;
  view.as_array([&](auto v) { none += !v; });
  view.as_list([&](auto v) { none += !v; });
  view.as_inheritable_variable([&](auto v) { none += !v; });
  view.as_hash_map([&](auto v) { none += !v; });
  view.as_handle([&](auto v) { none += !v; });
  view.as_array_mut([&](auto v) { none += !v; });
  view.as_list_mut([&](auto v) { none += !v; });
  view.as_inheritable_variable_mut([&](auto v) { none += !v; });
  view.as_hash_map_mut([&](auto v) { none += !v; });
  view.as_handle_mut([&](auto v) { none += !v; });
  out.push_back(fmt::format("views none {}", none));
}

// The release of an owned value into an `AnyBox` keeps its type and address.
template <class T>
void describe_release(const ReflectVTable& table, T* owned, std::vector<std::string>& out) {
  AnyBox any = table.into_any(owned);
  out.push_back(fmt::format("into_any {} {}", any.type_id() == TypeId::of<T>(), any.get().ptr == owned));
}

// The three listings (read, write, the variable walk), each field with its texts, its value's
// offset (`offset` maps an address to it) and its value's type; returns the read listing's names.
template <class Offset>
std::vector<std::string> describe_listings(const ReflectMut& view, const Offset& offset,
                                           std::vector<std::string>& out) {
  std::vector<std::string> names;
  const auto field_text = [&](const FieldDescriptor& d, const void* p, const ReflectVTable* vt) {
    return fmt::format("{}|{}|{}|{}|{}|{}", d.name, d.display_name, d.doc, d.read_only, offset(p),
                       vt->own_type_name);
  };
  view.fields_ref([&](std::span<const FieldRef> list) {
    for (const FieldRef& f : list) {
      const ReflectRef v = f.value.field_value_as_reflect();
      out.push_back("ref " + field_text(*f.descriptor, v.data(), v.vtable()));
      names.emplace_back(f.descriptor->name);
    }
  });
  const auto list_mut = [&](const char* kind) {
    return [&, kind](std::span<FieldMut> list) {
      for (FieldMut& f : list) {
        const ReflectMut v = f.value.field_value_as_reflect_mut();
        out.push_back(std::string(kind) + " " + field_text(*f.descriptor, v.data(), v.vtable()));
      }
    };
  };
  view.fields_mut(list_mut("mut"));
  view.variable_fields_mut(list_mut("walk"));
  return names;
}

// Everything a record type's table answers about a default E, as texts; field values are given as
// their offset in the value, so a listing that reaches the wrong bytes shows.
//
//   EXPECT_EQ(record_answers<E>(reflect_vtable<E>), record_answers<E>(typed_record_table<E>()));
template <class E>
std::vector<std::string> record_answers(const ReflectVTable& table) {
  auto value = std::make_unique<E>();
  const char* base = reinterpret_cast<const char*>(value.get());
  const auto offset = [&](const void* p) { return static_cast<const char*>(p) - base; };
  const ReflectMut view(value.get(), &table);
  std::vector<std::string> out;
  describe_slots<E>(table, out);
  out.push_back(fmt::format("debug '{}' '{}'", view.debug(false), view.debug(true)));
  for (const TypeId id : view.query_derived_types()) out.push_back(fmt::format("derived {}", id.debug()));

  std::vector<std::string> names = describe_listings(view, offset, out);
  names.emplace_back("nothing");
  for (const std::string& name : names) {
    view.field(name, [&](std::optional<ReflectRef> f) {
      out.push_back(fmt::format("field {} {}", name, f ? offset(f->data()) : -1));
    });
    view.field_mut(name, [&](std::optional<ReflectMut> f) {
      out.push_back(fmt::format("field_mut {} {}", name, f ? offset(f->data()) : -1));
    });
    // The field's own value and one of a type no field has.
    std::optional<ReflectBox> own;
    view.field(name, [&](std::optional<ReflectRef> f) {
      if (f) own = f->try_clone_box();
    });
    std::vector<ReflectBox> offered;
    if (own) offered.push_back(std::move(*own));
    offered.push_back(ReflectBox::make<std::string>("stranger"));
    for (ReflectBox& box : offered) {
      view.set_field(name, std::move(box), [&](SetFieldResult r) {
        out.push_back(fmt::format("set_field {} {} {}", name, r.has_value(),
                                  r.has_value() ? std::string(r->get().type_name())
                                                : fmt::format("{} {}", r.error().is_missing_field(),
                                                              r.error().is_wrong_value_type())));
      });
    }
  }

  const SetResult wrong = view.set(ReflectBox::make<std::string>());
  out.push_back(fmt::format("set other {}", wrong.has_value()));
  const SetResult swapped = view.set(ReflectBox::make<E>());
  out.push_back(fmt::format("set own {} {}", swapped.has_value(),
                            swapped ? swapped->get().type_id() == TypeId::of<E>() : false));
  const std::optional<ReflectBox> copy = view.try_clone_box();
  out.push_back(fmt::format("clone {} '{}'", copy && copy->get().type_id() == TypeId::of<E>(),
                            copy ? copy->get().debug(false) : std::string()));

  describe_views(view, out);
  describe_release(table, new E(*value), out);
  return out;
}

// The table the general builder makes for E from its own declaration.
template <class E>
const ReflectVTable& typed_record_table() {
  static constexpr ReflectVTable table = reflect_detail::VTableBuilder<E>::make();
  return table;
}

}  // namespace torvu::table_answers
