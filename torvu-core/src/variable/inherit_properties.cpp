#include "torvu-core/variable/inherit_properties.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "torvu-core/log.hpp"

namespace torvu {

namespace inherit_properties_cpp {

// Where the walk is, kept as steps and only spelt out when a mismatch is logged.
struct Step {
  std::string_view field;  // empty for an index
  usize index = 0;
};

class Walk {
 public:
  explicit Walk(std::span<const TypeId> ignored) : ignored_(ignored) {}

  void pair(ReflectMut child, ReflectRef parent) {
    if (is_ignored(child.type_id()) || is_ignored(parent.type_id())) return;
    if (child.type_id() != parent.type_id()) return fail(InheritError{child.type_name(), parent.type_name()});
    // Nothing to inherit inside; and with both of one type whose values hold the same types,
    // nothing inside can differ in type (two cases of a variant can, and are reported).
    if (child.vtable()->holds_no_variables() && child.vtable()->holds_same_types()) return;

    // An inheritable variable is settled here: its array and field views would mark it.
    bool settled = false;
    child.as_inheritable_variable_mut([&](std::optional<ReflectInheritableVariableMut> child_variable) {
      if (!child_variable) return;
      parent.as_inheritable_variable([&](std::optional<ReflectInheritableVariableRef> parent_variable) {
        if (!parent_variable) return;
        settled = true;
        if (auto inherited = child_variable->try_inherit(*parent_variable, ignored_); !inherited) {
          return fail(inherited.error());
        }
        // Nested variables follow the prefab also inside a MODIFIED value.
        pair(child_variable->inner_value_mut(), parent_variable->inner_value_ref());
      });
    });
    if (settled) return;

    child.as_array_mut([&](std::optional<ReflectArrayMut> child_array) {
      if (!child_array) return;
      parent.as_array([&](std::optional<ReflectArrayRef> parent_array) {
        if (!parent_array) return;
        const usize length = child_array->reflect_len();
        if (length != parent_array->reflect_len()) return;
        for (usize i = 0; i < length; ++i) {
          const std::optional<ReflectMut> child_element = child_array->reflect_index_mut(i);
          const std::optional<ReflectRef> parent_element = parent_array->reflect_index(i);
          if (!child_element || !parent_element) continue;
          path_.push_back(Step{{}, i});
          pair(*child_element, *parent_element);
          path_.pop_back();
        }
      });
    });

    child.fields_mut([&](std::span<FieldMut> child_fields) {
      parent.fields_ref([&](std::span<const FieldRef> parent_fields) {
        const usize count = std::min(child_fields.size(), parent_fields.size());
        for (usize i = 0; i < count; ++i) {
          path_.push_back(Step{child_fields[i].name(), 0});
          pair(child_fields[i].value.field_value_as_reflect_mut(),
               parent_fields[i].value.field_value_as_reflect());
          path_.pop_back();
        }
      });
    });
  }

  std::expected<void, InheritError> result() const {
    if (first_) return std::unexpected(*first_);
    return {};
  }

 private:
  bool is_ignored(TypeId id) const {
    return std::find(ignored_.begin(), ignored_.end(), id) != ignored_.end();
  }

  void fail(const InheritError& error) {
    if (!first_) first_ = error;
    if (path_.empty()) {
      Log::err(fmt::format("Unable to inherit properties: {}", error.to_string()));
    } else {
      Log::err(fmt::format("Unable to inherit property {}: {}", path_text(), error.to_string()));
    }
  }

  // "body.shapes[2].radius", the notation of reflection paths.
  std::string path_text() const {
    std::string text;
    for (const Step& step : path_) {
      if (step.field.empty()) {
        text += fmt::format("[{}]", step.index);
      } else {
        if (!text.empty()) text += '.';
        text += step.field;
      }
    }
    return text;
  }

  std::span<const TypeId> ignored_;
  std::vector<Step> path_;
  std::optional<InheritError> first_;
};

}  // namespace inherit_properties_cpp

std::expected<void, InheritError> try_inherit_properties(ReflectMut child, ReflectRef parent,
                                                         std::span<const TypeId> ignored) {
  inherit_properties_cpp::Walk walk(ignored);
  walk.pair(child, parent);
  return walk.result();
}

}  // namespace torvu
