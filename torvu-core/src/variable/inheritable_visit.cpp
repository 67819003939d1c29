#include "torvu-core/variable/inheritable_visit.hpp"

#include <fmt/format.h>

#include "torvu-core/log.hpp"
#include "torvu-core/visitor/visitor_node.hpp"

namespace torvu::variable_detail {

namespace inheritable_visit_cpp {

constexpr std::string_view kValue = "Value";
constexpr std::string_view kFlags = "Flags";

// Whether the current node holds a field or a child region of that name: tells a stored value
// that cannot be read from one that is simply not there.
bool holds_entry(const Visitor& visitor, std::string_view name) {
  const VisitorNode& node = visitor.current_node();
  if (node.find_field(name) != nullptr) return true;
  for (const VisitorNodeHandle child : node.children) {
    if (visitor.node(child).name == name) return true;
  }
  return false;
}

// The stored value is dropped; without MODIFIED the next resolve gives the prefab's value.
void give_up_value(const Visitor& visitor, std::string_view name, VariableFlags& flags,
                   const VisitError& error) {
  flags.remove(VariableFlags::MODIFIED);
  Log::warn(fmt::format("Unable to read the saved value of {} > {}: {}. The property will follow its prefab.",
                        visitor.breadcrumbs(), name, error.to_string()));
}

VisitResult write(std::string_view name, Visitor& visitor, VariableFlags flags, ValueVisit visit_value) {
  if (!flags.contains(VariableFlags::MODIFIED) && (visitor.flags() & Visitor::WRITE_INHERITED) == 0)
    return {};
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(visit_value(kValue, visitor));
  // NEED_SYNC concerns the running native counterpart only; a loaded value is handed over anew.
  u8 saved = (flags & VariableFlags{static_cast<u8>(~VariableFlags::NEED_SYNC.bits)}).bits;
  return torvu::visit(kFlags, saved, visitor);
}

VisitResult read(std::string_view name, Visitor& visitor, VariableFlags& flags, ValueVisit visit_value) {
  // The current form: a region with a readable flag byte.
  if (auto region = visitor.enter_region(name)) {
    u8 saved = 0;
    if (torvu::visit(kFlags, saved, visitor)) {
      flags = VariableFlags{saved};
      // A region without "Value" keeps the value as it is, with the saved flags.
      if (auto value = visit_value(kValue, visitor); !value && holds_entry(visitor, kValue)) {
        give_up_value(visitor, kValue, flags, value.error());
      }
      return {};
    }
  }

  // The older form: the value's own entry under the name.
  const auto older = visit_value(name, visitor);
  if (older) {
    flags.insert(VariableFlags::MODIFIED);
    return {};
  }
  flags.insert(VariableFlags::MODIFIED);

  // A region without a readable flag byte: "Value" is still taken when it can be read.
  bool region_found = false;
  bool value_read = false;
  VisitResult flags_read;
  if (auto region = visitor.enter_region(name)) {
    region_found = true;
    value_read = visit_value(kValue, visitor).has_value();
    u8 saved = flags.bits;
    flags_read = torvu::visit(kFlags, saved, visitor);
    if (flags_read) flags = VariableFlags{saved};
  }
  if (!region_found) {
    // Nothing under the name, or a stored field that is not the value.
    if (holds_entry(visitor, name)) {
      give_up_value(visitor, name, flags, older.error());
    } else {
      flags.remove(VariableFlags::MODIFIED);
    }
    return {};
  }
  if (flags_read) return {};
  if (!value_read) {
    // Neither form could be read: an incomplete older composite value or foreign content.
    give_up_value(visitor, name, flags, older.error());
    return {};
  }
  return flags_read;
}

}  // namespace inheritable_visit_cpp

VisitResult visit_inheritable(std::string_view name, Visitor& visitor, VariableFlags& flags,
                              ValueVisit visit_value) {
  if (!visitor.is_reading()) return inheritable_visit_cpp::write(name, visitor, flags, visit_value);
  return inheritable_visit_cpp::read(name, visitor, flags, visit_value);
}

}  // namespace torvu::variable_detail
