/*
 * Stores named animation parameters in a list, finds them through a lazily rebuilt name index, and
 * resolves pose weights that are either constants or parameter names. Changes to the list only set
 * a dirty flag; the next lookup rebuilds the index and takes a new serial. A pose weight remembers
 * the position it found together with that serial, so it searches by name again only after the
 * serial changes. Serialisation and reflection can rename or reorder entries behind the index, so
 * they set the flag too.
 */
#include "torvu-animation/machine/parameter.hpp"

#include <cmath>

#include <fmt/format.h>

#include "torvu-core/visitor/visit_containers.hpp"

namespace torvu::machine {

namespace parameter_detail {

// Whole numbers below 1e15 in size keep one decimal, so 2 prints as "2.0"; fractions, larger
// values, infinities and NaN take the default format.
std::string real_text(f32 v) {
  if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15f) return fmt::format("{:.1f}", v);
  return fmt::format("{}", v);
}

}  // namespace parameter_detail

std::string Parameter::debug() const {
  using parameter_detail::real_text;
  switch (cases_.index()) {
    case 0:
      return fmt::format("Weight({})", real_text(*as_weight()));
    case 1:
      return fmt::format("Rule({})", *as_rule());
    case 2:
      return fmt::format("Index({})", *as_index());
    default: {
      const glm::vec2 p = *as_sampling_point();
      return fmt::format("SamplingPoint([{}, {}])", real_text(p.x), real_text(p.y));
    }
  }
}

// The id goes first because, on reading, it decides which case must exist before its value can be
// read into it. An unknown id fails and leaves the old case in place.
VisitResult Parameter::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  u32 id_value = id();
  TORVU_VISIT_TRY(torvu::visit("Id", id_value, visitor));
  if (visitor.is_reading()) {
    switch (id_value) {
      case 0:
        cases_ = Weight{};
        break;
      case 1:
        cases_ = Rule{};
        break;
      case 2:
        cases_ = Index{};
        break;
      case 3:
        cases_ = SamplingPoint{};
        break;
      default:
        return std::unexpected(VisitError::user(fmt::format("Unknown ID for type `Parameter`: `{}`", id_value)));
    }
  }
  // Each case stores its value under the same name, "0", so one generic call reads or writes
  // whichever case is now active.
  return std::visit([&](auto& c) { return torvu::visit("0", c.value, visitor); }, cases_);
}

VisitResult ParameterDefinition::visit(std::string_view region_name, Visitor& visitor) {
  auto region = visitor.enter_region(region_name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("Name", name, visitor));
  return value.visit("Value", visitor);
}

// Appends without looking for the name, so duplicates are possible; lookups then find the last
// one.
void ParameterContainer::add(std::string_view name, Parameter value) {
  dirty_ = true;
  parameters_.push_back(ParameterDefinition{std::string(name), value});
}

// Const because lookups call it: it changes only the cached index, its flag and its serial. Later
// duplicates overwrite earlier ones, so the names a, b, a give a → 2 and b → 1. The new serial
// tells each cached position that it may be stale.
void ParameterContainer::update_index() const {
  if (!dirty_) return;
  std::unordered_map<std::string, u32, NameHash, std::equal_to<>> fresh;
  fresh.reserve(parameters_.size());
  for (usize i = 0; i < parameters_.size(); ++i) fresh.insert_or_assign(parameters_[i].name, static_cast<u32>(i));
  lookup_ = std::move(fresh);
  dirty_ = false;
  serial_ = next_animation_serial();
}

std::optional<u32> ParameterContainer::position_of(std::string_view name) const {
  update_index();
  if (lookup_.empty()) return std::nullopt;
  const auto found = lookup_.find(name);
  // The bounds test keeps a stale index from reaching past the end of the list.
  if (found == lookup_.end() || found->second >= parameters_.size()) return std::nullopt;
  return found->second;
}

// The pointer leads into the parameter vector, so adding a parameter may invalidate it.
const Parameter* ParameterContainer::get(std::string_view name) const {
  update_index();
  if (lookup_.empty()) return nullptr;
  const auto found = lookup_.find(name);
  if (found == lookup_.end() || found->second >= parameters_.size()) return nullptr;
  return &parameters_[found->second].value;
}

// Casting const away is allowed here because this method itself is called on a non-const
// container.
Parameter* ParameterContainer::get_mut(std::string_view name) {
  return const_cast<Parameter*>(static_cast<const ParameterContainer&>(*this).get(name));
}

// Overwriting a value moves no entry and renames none, so the index stays valid and is not marked
// dirty; only the add path does that.
void ParameterContainer::set(std::string_view name, Parameter value) {
  if (Parameter* found = get_mut(name)) {
    *found = value;
    return;
  }
  add(name, value);
}

std::string ParameterContainer::debug() const {
  std::string out = "ParameterContainer { parameters: Wrapper { parameters: [";
  for (usize i = 0; i < parameters_.size(); ++i) {
    if (i > 0) out += ", ";
    out += fmt::format("ParameterDefinition {{ name: \"{}\", value: {} }}", parameters_[i].name,
                       parameters_[i].value.debug());
  }
  out += fmt::format("], dirty: {} }}, lookup: {{", dirty_);
  bool first = true;
  for (const auto& [name, position] : lookup_) {
    out += fmt::format("{}\"{}\": {}", first ? " " : ", ", name, position);
    first = false;
  }
  return out + (first ? "} }" : " } }");
}

VisitResult ParameterContainer::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  auto result = torvu::visit("Parameters", parameters_, visitor);
  // Set even when the visit failed, since a failed read may already have replaced part of the
  // list.
  if (visitor.is_reading()) dirty_ = true;
  return result;
}

// A name that is missing is cached as well, as kNoPosition, so it is not searched for again until
// the serial changes.
f32 PoseWeight::resolve_looking_up(const ParameterContainer& parameters) const {
  if (const Constant* c = std::get_if<Constant>(&cases_)) return c->value;
  if (const u64 serial = parameters.lookup_serial(); serial != cached_serial_) {
    cached_position_ = parameters.position_of(std::get<Parameter>(cases_).name).value_or(kNoPosition);
    cached_serial_ = serial;
  }
  return weight_at(parameters);
}

std::string PoseWeight::debug() const {
  if (const Constant* c = std::get_if<Constant>(&cases_))
    return fmt::format("Constant({})", parameter_detail::real_text(c->value));
  return fmt::format("Parameter(\"{}\")", std::get<Parameter>(cases_).name);
}

VisitResult PoseWeight::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  u32 id_value = static_cast<u32>(cases_.index());
  TORVU_VISIT_TRY(torvu::visit("Id", id_value, visitor));
  if (visitor.is_reading()) {
    // Serials are handed out from 1, so 0 forces a fresh lookup for the name about to be read.
    cached_serial_ = 0;
    if (id_value == 0) {
      cases_ = Constant{};
    } else if (id_value == 1) {
      cases_ = Parameter{};
    } else {
      return std::unexpected(VisitError::user(fmt::format("Unknown ID for type `PoseWeight`: `{}`", id_value)));
    }
  }
  if (Constant* c = std::get_if<Constant>(&cases_)) return torvu::visit("0", c->value, visitor);
  return torvu::visit("0", std::get<Parameter>(cases_).name, visitor);
}

}  // namespace torvu::machine

namespace torvu {

void Reflector<machine::ParameterContainer>::fields_mut(machine::ParameterContainer& self, FieldsMutCallback f) {
  // The callback receives mutable access and may change names, so the index is given up
  // beforehand, whether or not anything changes.
  self.mark_dirty();
  Base::fields_mut(self, f);
}
void Reflector<machine::ParameterContainer>::field_mut(machine::ParameterContainer& self, std::string_view name,
                                                       FunctionRef<void(std::optional<ReflectMut>)> f) {
  self.mark_dirty();
  Base::field_mut(self, name, f);
}
void Reflector<machine::ParameterContainer>::set_field(machine::ParameterContainer& self, std::string_view name,
                                                       ReflectBox value, FunctionRef<void(SetFieldResult)> f) {
  self.mark_dirty();
  Base::set_field(self, name, std::move(value), f);
}

}  // namespace torvu
