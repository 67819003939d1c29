/*
 * Evaluates boolean expression trees whose leaves read a parameter or an animation's playback
 * position and whose inner nodes combine one or two operands. The static factories build a tree
 * from the leaves up, `calculate_value` walks it down against the current parameters and
 * animations, and `visit` saves or loads it one region per node. A tree keeps no evaluation state,
 * so a result depends only on the tree and the two containers passed in. The position of an
 * alternative in the variant doubles as its stored id, which ties the type list to the loading
 * code.
 */
#pragma once

// Transition conditions: small expression trees over the machine's Rule parameters and over
// whether an animation has played to its end.
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <variant>

#include "torvu-animation/animation.hpp"
#include "torvu-animation/machine/parameter.hpp"

namespace torvu::machine {

// Conditions read from a file nest at most this deep.
inline constexpr u32 kMaxConditionDepth = 64;

// Owns its whole subtree through unique_ptr boxes, so copying is deep and nodes are never shared
// between trees. An animation leaf holds only a handle, and its animation may be gone by the time
// the tree is evaluated.
template <class H>
class LogicNode {
 public:
  struct Parameter {
    std::string name;
  };
  // Operands of And, Or and Xor; Not uses `lhs` alone.
  struct AndNode {
    std::unique_ptr<LogicNode> lhs, rhs;
  };
  struct OrNode {
    std::unique_ptr<LogicNode> lhs, rhs;
  };
  struct XorNode {
    std::unique_ptr<LogicNode> lhs, rhs;
  };
  struct NotNode {
    std::unique_ptr<LogicNode> lhs;
  };
  struct IsAnimationEnded {
    Handle<Animation<H>> animation;
  };
  using Cases = std::variant<Parameter, AndNode, OrNode, XorNode, NotNode, IsAnimationEnded>;

  // A parameter leaf with an empty name.
  LogicNode() = default;
  // Operator cases must arrive with non-null operands, because evaluation, comparison and visiting
  // dereference them unchecked. The factories below ensure this by boxing each operand.
  LogicNode(Cases cases) : cases_(std::move(cases)) {}  // NOLINT(google-explicit-constructor)
  static LogicNode parameter(std::string name) { return LogicNode(Parameter{std::move(name)}); }
  static LogicNode and_(LogicNode lhs, LogicNode rhs) { return LogicNode(AndNode{box(lhs), box(rhs)}); }
  static LogicNode or_(LogicNode lhs, LogicNode rhs) { return LogicNode(OrNode{box(lhs), box(rhs)}); }
  static LogicNode xor_(LogicNode lhs, LogicNode rhs) { return LogicNode(XorNode{box(lhs), box(rhs)}); }
  static LogicNode not_(LogicNode lhs) { return LogicNode(NotNode{box(lhs)}); }
  static LogicNode is_animation_ended(Handle<Animation<H>> animation) {
    return LogicNode(IsAnimationEnded{animation});
  }

  LogicNode(const LogicNode& other) : cases_(copy_cases(other.cases_)) {}
  // The copy is complete before the old tree is released, so assigning a node from one of its own
  // descendants works: `n = child_of_n` copies the child first.
  LogicNode& operator=(const LogicNode& other) {
    if (this != &other) cases_ = copy_cases(other.cases_);
    return *this;
  }
  // A moved-from operator node keeps its alternative but its boxes are null: assign to it or
  // destroy it, but do not evaluate, compare or visit it.
  LogicNode(LogicNode&&) noexcept = default;
  LogicNode& operator=(LogicNode&&) noexcept = default;

  // This number is written to files, so reordering `Cases` or inserting before its end changes
  // what saved ids mean. The switch in `visit_at` must match it: Parameter is 0, NotNode 4,
  // IsAnimationEnded 5.
  u32 id() const { return static_cast<u32>(cases_.index()); }
  const Cases& cases() const { return cases_; }

  bool calculate_value(const ParameterContainer& parameters, const AnimationContainer<H>& animations) const {
    return std::visit(
        [&](const auto& c) -> bool {
          using C = std::decay_t<decltype(c)>;
          // A name that is missing, or whose parameter is not a Rule, counts as false, so Not over
          // it gives true.
          if constexpr (std::is_same_v<C, Parameter>) {
            const machine::Parameter* p = parameters.get(c.name);
            const bool* rule = p ? p->as_rule() : nullptr;
            return rule != nullptr && *rule;
          } else if constexpr (std::is_same_v<C, AndNode>) {
            // Both operands are evaluated even when the first settles the result, so the cost is
            // that of the whole tree.
            const bool a = c.lhs->calculate_value(parameters, animations);
            const bool b = c.rhs->calculate_value(parameters, animations);
            return a && b;
          } else if constexpr (std::is_same_v<C, OrNode>) {
            const bool a = c.lhs->calculate_value(parameters, animations);
            const bool b = c.rhs->calculate_value(parameters, animations);
            return a || b;
          } else if constexpr (std::is_same_v<C, XorNode>) {
            return c.lhs->calculate_value(parameters, animations) != c.rhs->calculate_value(parameters, animations);
          } else if constexpr (std::is_same_v<C, NotNode>) {
            return !c.lhs->calculate_value(parameters, animations);
          } else {
            const Animation<H>* animation = animations.get(c.animation);
            // A missing animation counts as ended, so a condition waiting on it does not block
            // forever; a looped one never counts as ended.
            if (animation == nullptr) return true;
            if (animation->looped) return false;
            // The tolerance is absolute, about 1.19e-7. With an end of 3.0 neighbouring floats lie
            // about 2.4e-7 apart, so only exactly 3.0 passes.
            return std::fabs(animation->time_position - animation->time_slice.end) <=
                   std::numeric_limits<f32>::epsilon();
          }
        },
        cases_);
  }

  friend bool operator==(const LogicNode& a, const LogicNode& b) {
    // Must come first: `std::get` below throws when the alternatives differ.
    if (a.cases_.index() != b.cases_.index()) return false;
    return std::visit(
        [&](const auto& x) -> bool {
          using C = std::decay_t<decltype(x)>;
          const C& y = std::get<C>(b.cases_);
          if constexpr (std::is_same_v<C, Parameter>) {
            return x.name == y.name;
          } else if constexpr (std::is_same_v<C, NotNode>) {
            return *x.lhs == *y.lhs;
          } else if constexpr (std::is_same_v<C, IsAnimationEnded>) {
            return x.animation == y.animation;
          } else {
            // Compares structure, not meaning: And(a, b) differs from And(b, a).
            return *x.lhs == *y.lhs && *x.rhs == *y.rhs;
          }
        },
        a.cases_);
  }

  // Region `name` with "Id" and the payload as "0"; an "Id" above 5 fails with
  // "Unknown ID for type `LogicNode`: `{}`", and so does nesting deeper than kMaxConditionDepth.
  VisitResult visit(std::string_view name, Visitor& visitor) { return visit_at(name, visitor, 0); }

 private:
  static std::unique_ptr<LogicNode> box(LogicNode& node) { return std::make_unique<LogicNode>(std::move(node)); }
  // A null box, as a moved-from node has, is copied as an empty-named parameter leaf, so copies
  // always have operands.
  static std::unique_ptr<LogicNode> copy_box(const std::unique_ptr<LogicNode>& node) {
    return node ? std::make_unique<LogicNode>(*node) : std::make_unique<LogicNode>();
  }
  static Cases copy_cases(const Cases& cases) {
    return std::visit(
        [](const auto& c) -> Cases {
          using C = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<C, NotNode>) {
            return NotNode{copy_box(c.lhs)};
          } else if constexpr (std::is_same_v<C, AndNode> || std::is_same_v<C, OrNode> ||
                               std::is_same_v<C, XorNode>) {
            return C{copy_box(c.lhs), copy_box(c.rhs)};
          } else {
            return c;
          }
        },
        cases);
  }

  VisitResult visit_at(std::string_view name, Visitor& visitor, u32 depth) {
    auto region = visitor.enter_region(name);
    if (!region) return std::unexpected(std::move(region).error());
    u32 id_value = id();
    TORVU_VISIT_TRY(torvu::visit("Id", id_value, visitor));
    if (visitor.is_reading()) {
      // Checked before `cases_` is replaced, so a refused id leaves this node as it was. The root
      // is depth 0: operators may sit at depths 0 to 63, and depth 64 accepts only the leaves, ids
      // 0 and 5. This bounds the recursion a file can cause.
      if (id_value > 5 || (id_value >= 1 && id_value <= 4 && depth >= kMaxConditionDepth))
        return std::unexpected(VisitError::user(fmt::format("Unknown ID for type `LogicNode`: `{}`", id_value)));
      switch (id_value) {
        case 0:
          cases_ = Parameter{};
          break;
        case 1:
          // The operands must exist before the visit below, which reads into them through the
          // boxes.
          cases_ = AndNode{std::make_unique<LogicNode>(), std::make_unique<LogicNode>()};
          break;
        case 2:
          cases_ = OrNode{std::make_unique<LogicNode>(), std::make_unique<LogicNode>()};
          break;
        case 3:
          cases_ = XorNode{std::make_unique<LogicNode>(), std::make_unique<LogicNode>()};
          break;
        case 4:
          cases_ = NotNode{std::make_unique<LogicNode>()};
          break;
        default:
          cases_ = IsAnimationEnded{};
          break;
      }
    }
    return std::visit(
        [&](auto& c) -> VisitResult {
          using C = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<C, Parameter>) {
            return torvu::visit("0", c.name, visitor);
          } else if constexpr (std::is_same_v<C, IsAnimationEnded>) {
            return torvu::visit("0", c.animation, visitor);
          } else {
            // Not over parameter "run" is stored as Id 4, then region "0" holding "Lhs", which has
            // Id 0 and "0" set to "run".
            auto inner = visitor.enter_region("0");
            if (!inner) return std::unexpected(std::move(inner).error());
            TORVU_VISIT_TRY(c.lhs->visit_at("Lhs", visitor, depth + 1));
            if constexpr (std::is_same_v<C, NotNode>) {
              return {};
            } else {
              return c.rhs->visit_at("Rhs", visitor, depth + 1);
            }
          }
        },
        cases_);
  }

  Cases cases_;
};

}  // namespace torvu::machine
