#pragma once

// What an enumeration editor type's reflection table answers about a default editor, as texts:
// two tables of one type answer alike exactly when the lists are equal. Field values are given
// as their offset in the editor, so a listing that reaches the wrong bytes shows.
#include <string>
#include <vector>

#include <fmt/format.h>

#include "torvu-test/table_answers.hpp"
#include "torvu-ui/inspector/editors/enumeration.hpp"

namespace torvu::enumeration_table_test {

// Functions no editor has of its own: a set must carry them with the editor it brings in.
inline std::vector<std::string> replacement_names() { return {}; }

template <class E>
std::vector<std::string> table_answers(const ReflectVTable& table) {
  E editor;
  const char* base = reinterpret_cast<const char*>(&editor);
  const auto offset = [&](const void* p) { return static_cast<const char*>(p) - base; };
  const ReflectMut view(&editor, &table);
  std::vector<std::string> out;
  torvu::table_answers::describe_slots<E>(table, out);
  out.push_back(fmt::format("debug '{}' '{}'", view.debug(false), view.debug(true)));
  for (const TypeId id : view.query_derived_types()) out.push_back(fmt::format("derived {}", id == TypeId::of<UiNode>()));

  torvu::table_answers::describe_listings(view, offset, out);

  for (const char* name : {"widget", "variant_selector", "inspector", "Widget", "nothing"}) {
    view.field(name, [&](std::optional<ReflectRef> f) {
      out.push_back(fmt::format("field {} {}", name, f ? offset(f->data()) : -1));
    });
    view.field_mut(name, [&](std::optional<ReflectMut> f) {
      out.push_back(fmt::format("field_mut {} {}", name, f ? offset(f->data()) : -1));
    });
  }
  const auto set_text = [&](const char* name, ReflectBox value) {
    view.set_field(name, std::move(value), [&](SetFieldResult r) {
      out.push_back(fmt::format("set_field {} {} {}", name, r.has_value(),
                                r.has_value() ? std::string(r->get().type_name())
                                              : fmt::format("{} {}", r.error().is_missing_field(),
                                                            r.error().is_wrong_value_type())));
    });
  };
  set_text("inspector", ReflectBox::make<Handle<Inspector>>(Handle<Inspector>(3, 4)));
  set_text("variant_selector", ReflectBox::make<Handle<Inspector>>());
  set_text("nothing", ReflectBox::make<Handle<UiNode>>());
  out.push_back(fmt::format("after {} {}", editor.inspector.index(), editor.inspector.generation()));

  const SetResult wrong = view.set(ReflectBox::make<Handle<UiNode>>());
  out.push_back(fmt::format("set other {}", wrong.has_value()));
  E replacement;
  replacement.inspector = Handle<Inspector>(7, 8);
  replacement.editor_definition.variant_names = &replacement_names;
  const auto previous_names = editor.editor_definition.variant_names;
  const SetResult swapped = view.set(ReflectBox::make<E>(replacement));
  out.push_back(fmt::format("set own {} {} {}", swapped.has_value(), editor.inspector.index(),
                            swapped ? swapped->get().type_id() == TypeId::of<E>() : false));
  const E* previous = swapped ? static_cast<const E*>(swapped->get().data()) : nullptr;
  out.push_back(fmt::format("set functions {} {}", editor.editor_definition.variant_names == &replacement_names,
                            previous != nullptr && previous->editor_definition.variant_names == previous_names));
  const std::optional<ReflectBox> copy = view.try_clone_box();
  out.push_back(fmt::format("clone {}", copy && copy->get().type_id() == TypeId::of<E>() &&
                                            static_cast<const E*>(copy->get().data())->inspector == editor.inspector));

  torvu::table_answers::describe_views(view, out);

  torvu::table_answers::describe_release(table, new E(editor), out);
  return out;
}

// The table the general builder makes for E, from the editor's own field declarations.
template <class E>
const ReflectVTable& typed_table() {
  return table_answers::typed_record_table<E>();
}

}  // namespace torvu::enumeration_table_test
