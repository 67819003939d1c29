#pragma once

// Named parameters through which the game steers a blending state machine: weights of blend
// inputs, rules of transitions, input indices and blend-space sampling points. The pose nodes and
// conditions read them by name on every evaluation, through a lazily rebuilt hash lookup.
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include <glm/vec2.hpp>

#include "torvu-animation/serial.hpp"
#include "torvu-core/reflect/glm.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/reflect/text.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-core/types.hpp"
#include "torvu-core/visitor/visitor.hpp"

namespace torvu::machine {

// A parameter's value; the case position is its saved "Id".
class Parameter {
 public:
  // Value-initialised cases hold zero payloads.
  struct Weight {
    f32 value;
    friend bool operator==(const Weight&, const Weight&) = default;
    TORVU_REFLECT_CASE(Weight, "Weight", TORVU_FIELD_NAMED("0", value))
  };
  struct Rule {
    bool value;
    friend bool operator==(const Rule&, const Rule&) = default;
    TORVU_REFLECT_CASE(Rule, "Rule", TORVU_FIELD_NAMED("0", value))
  };
  struct Index {
    u32 value;
    friend bool operator==(const Index&, const Index&) = default;
    TORVU_REFLECT_CASE(Index, "Index", TORVU_FIELD_NAMED("0", value))
  };
  struct SamplingPoint {
    glm::vec2 value;
    friend bool operator==(const SamplingPoint&, const SamplingPoint&) = default;
    TORVU_REFLECT_CASE(SamplingPoint, "SamplingPoint", TORVU_FIELD_NAMED("0", value))
  };
  using Cases = std::variant<Weight, Rule, Index, SamplingPoint>;

  // Weight(0.0).
  Parameter() = default;
  Parameter(Cases cases) : cases_(cases) {}  // NOLINT(google-explicit-constructor)
  static Parameter weight(f32 value) { return Parameter(Weight{value}); }
  static Parameter rule(bool value) { return Parameter(Rule{value}); }
  static Parameter index(u32 value) { return Parameter(Index{value}); }
  static Parameter sampling_point(glm::vec2 value) { return Parameter(SamplingPoint{value}); }

  u32 id() const { return static_cast<u32>(cases_.index()); }
  const Cases& cases() const { return cases_; }
  // The payload when the parameter is of that kind, else null.
  const f32* as_weight() const { return get<Weight>(); }
  const bool* as_rule() const { return get<Rule>(); }
  const u32* as_index() const { return get<Index>(); }
  const glm::vec2* as_sampling_point() const { return get<SamplingPoint>(); }

  friend bool operator==(const Parameter&, const Parameter&) = default;
  // Weight(0.5), Rule(true), Index(2), SamplingPoint([0.5, 1.0]).
  std::string debug() const;

  // Region `name` with "Id" and the payload as "0"; an "Id" above 3 fails with
  // "Unknown ID for type `Parameter`: `{}`".
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT_VARIANT(
      Parameter, "torvu_animation::machine::parameter::Parameter", "torvu-animation", cases_,
      reflect_doc(" Machine parameter is a named variable of a fixed type. Machine uses various parameters for "
                  "specific actions. For example Rule parameter is used to check where transition from a state "
                  "to state is possible, `Weight` parameters are used to be a source real numbers that are used "
                  "to calculate blend weights, etc."))

 private:
  template <class C>
  const decltype(C::value)* get() const {
    const C* c = std::get_if<C>(&cases_);
    return c ? &c->value : nullptr;
  }

  Cases cases_;
};

struct ParameterDefinition {
  std::string name;
  Parameter value;

  friend bool operator==(const ParameterDefinition&, const ParameterDefinition&) = default;

  // Region `name` with "Name" and region "Value".
  VisitResult visit(std::string_view region_name, Visitor& visitor);

  TORVU_REFLECT(ParameterDefinition, "torvu_animation::machine::parameter::ParameterDefinition", "torvu-animation",
                reflect_doc(" A parameter value with its name."),
                TORVU_FIELD(name).doc(" Name of the parameter."), TORVU_FIELD(value).doc(" Value of the parameter."))
};

// The parameters of one machine, shared by all of its layers. Names need not be unique: the last
// definition of a name is the one found.
class ParameterContainer {
 public:
  ParameterContainer() = default;

  // Appends a definition (never looks for one of the same name).
  void add(std::string_view name, Parameter value);
  // The value of the last definition named `name`, or null.
  const Parameter* get(std::string_view name) const;
  Parameter* get_mut(std::string_view name);
  // Replaces the value of `name` whole (its kind may change), or adds it when missing.
  void set(std::string_view name, Parameter value);
  // Rebuilds the name lookup when the list may have changed.
  void update_index() const;
  // Names the state of the lookup: unique over the run, renewed whenever the lookup is rebuilt
  // (copies share it with identical lookups), so that a position found by name stays valid
  // while it is unchanged.
  u64 lookup_serial() const {
    if (dirty_) update_index();
    return serial_;
  }
  // The position of the parameter `name`, or none; and the parameter at a position.
  std::optional<u32> position_of(std::string_view name) const;
  const Parameter* at_position(u32 position) const {
    return position < parameters_.size() ? &parameters_[position].value : nullptr;
  }
  // A value written in place leaves the names, and so the lookup, as they were.
  Parameter* at_position_mut(u32 position) {
    return position < parameters_.size() ? &parameters_[position].value : nullptr;
  }

  const std::vector<ParameterDefinition>& definitions() const { return parameters_; }
  // Write access to the list: the lookup is rebuilt before the next search.
  std::vector<ParameterDefinition>& definitions_mut() {
    dirty_ = true;
    return parameters_;
  }
  void mark_dirty() const { dirty_ = true; }

  // Same definitions in the same order.
  friend bool operator==(const ParameterContainer& a, const ParameterContainer& b) {
    return a.parameters_ == b.parameters_;
  }
  std::string debug() const;

  // Region `name` holding the list "Parameters"; reading replaces the list.
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(ParameterContainer, "torvu_animation::machine::parameter::ParameterContainer", "torvu-animation",
                reflect_doc(" A container for all parameters used by a state machine. Parameters are shared across "
                            "multiple animation layers."),
                TORVU_FIELD_NAMED("parameters", parameters_))

 private:
  struct NameHash {
    using is_transparent = void;
    usize operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
  };

  std::vector<ParameterDefinition> parameters_;
  // Caches behind read-only lookups; the game replaces values every frame without touching them.
  mutable bool dirty_ = false;
  mutable std::unordered_map<std::string, u32, NameHash, std::equal_to<>> lookup_;
  mutable u64 serial_ = next_animation_serial();
};

// The weight of one blend input: a constant or the name of a Weight parameter.
class PoseWeight {
 public:
  struct Constant {
    f32 value;
    friend bool operator==(const Constant&, const Constant&) = default;
  };
  struct Parameter {
    std::string name;
    friend bool operator==(const Parameter&, const Parameter&) = default;
  };
  using Cases = std::variant<Constant, Parameter>;

  PoseWeight() = default;
  PoseWeight(Cases cases) : cases_(std::move(cases)) {}  // NOLINT(google-explicit-constructor)
  static PoseWeight constant(f32 value) { return PoseWeight(Constant{value}); }
  static PoseWeight parameter(std::string name) { return PoseWeight(Parameter{std::move(name)}); }

  const Cases& cases() const { return cases_; }
  // The constant, or the named Weight parameter's value; 0 when it is missing or of another kind.
  f32 resolve(const ParameterContainer& parameters) const {
    // A parameter found before under the lookup as it is: read straight at its position.
    if (cases_.index() == 1 && cached_serial_ == parameters.lookup_serial()) return weight_at(parameters);
    return resolve_looking_up(parameters);
  }
  // `resolve` under `serial`, the container's `lookup_serial()`, and `list`, its definitions: both
  // read once for many weights.
  f32 resolve_under(const ParameterContainer& parameters, u64 serial,
                    std::span<const ParameterDefinition> list) const {
    if (cases_.index() == 1 && cached_serial_ == serial) {
      const f32* weight =
          cached_position_ < list.size() ? list[cached_position_].value.as_weight() : nullptr;
      return weight ? *weight : 0.0f;
    }
    return resolve_looking_up(parameters);
  }

  // The cases; the cached parameter position is not compared.
  friend bool operator==(const PoseWeight& a, const PoseWeight& b) { return a.cases_ == b.cases_; }
  std::string debug() const;

  // Region `name` with "Id" (0 constant, 1 parameter) and "0"; an "Id" above 1 fails with
  // "Unknown ID for type `PoseWeight`: `{}`".
  VisitResult visit(std::string_view name, Visitor& visitor);

 private:
  f32 resolve_looking_up(const ParameterContainer& parameters) const;
  f32 weight_at(const ParameterContainer& parameters) const {
    const machine::Parameter* p = parameters.at_position(cached_position_);
    const f32* weight = p ? p->as_weight() : nullptr;
    return weight ? *weight : 0.0f;
  }

  Cases cases_;
  // Where the named parameter was found, for the container lookup state `cached_serial_`
  // (0: none yet): a weight read every update skips hashing its name. `kNoPosition` when the
  // name was not found: no list holds that many parameters.
  static constexpr u32 kNoPosition = ~u32{0};
  mutable u64 cached_serial_ = 0;
  mutable u32 cached_position_ = kNoPosition;
};

}  // namespace torvu::machine

namespace torvu {

// Handing out the list for writing marks the lookup stale. Defined in parameter.cpp, so that the
// units that only name the container do not build its field listing.
template <>
struct Reflector<machine::ParameterContainer> : RecordReflector<machine::ParameterContainer> {
  using Base = RecordReflector<machine::ParameterContainer>;
  static void fields_mut(machine::ParameterContainer& self, FieldsMutCallback f);
  // The same fields as the table: what they hold still decides whether the walks look inside.
  static constexpr FieldsMutFn<machine::ParameterContainer> fields_mut_of_table = &fields_mut;
  static void field_mut(machine::ParameterContainer& self, std::string_view name,
                        FunctionRef<void(std::optional<ReflectMut>)> f);
  static void set_field(machine::ParameterContainer& self, std::string_view name, ReflectBox value,
                        FunctionRef<void(SetFieldResult)> f);
};

// Built once, in the library (tables.cpp).
TORVU_REFLECT_TABLE_ELSEWHERE(machine::Parameter)
TORVU_REFLECT_TABLE_ELSEWHERE(machine::ParameterDefinition)
TORVU_REFLECT_TABLE_ELSEWHERE(machine::ParameterContainer)

}  // namespace torvu
