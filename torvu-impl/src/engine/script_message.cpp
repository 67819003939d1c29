/*
 * Builds readable text for script messages and works out which subscriber group a message belongs
 * to: the payload's own key if it has one, otherwise its type id.
 */
#include "torvu-impl/engine/script_message.hpp"

#include <fmt/format.h>

#include "torvu-core/log.hpp"

namespace torvu {

std::string ScriptMessageKind::debug() const {
  if (const auto* targeted = std::get_if<Targeted>(&value)) return "Targeted(" + targeted->node.debug() + ")";
  if (const auto* hierarchical = std::get_if<Hierarchical>(&value)) {
    return fmt::format("Hierarchical {{ root: {}, routing: {} }}", hierarchical->root.debug(),
                       hierarchical->routing == RoutingDirection::Up ? "Up" : "Down");
  }
  return "Global";
}

std::string ScriptMessage::debug() const {
  return fmt::format("ScriptMessage {{ payload: {}, kind: {} }}", payload ? payload->debug() : std::string(),
                     kind.debug());
}

// Payloads of different types that return the same key share one group; a payload without a key is
// grouped with its own type alone.
ScriptMessageGroupKey ScriptMessageGroupKey::of(const ScriptMessagePayload& payload) {
  if (std::optional<u64> key = payload.key()) return ScriptMessageGroupKey{*key};
  return ScriptMessageGroupKey{payload.payload_type_id()};
}

usize ScriptMessageGroupKeyHash::operator()(const ScriptMessageGroupKey& key) const {
  if (const auto* number = std::get_if<u64>(&key.value)) return std::hash<u64>{}(*number);
  const TypeId::Bits bits = std::get<TypeId>(key.value).bits();
  // Multiplying one half first keeps ids with equal halves from cancelling to zero. The final flip
  // of the lowest bit separates a type id from the plain number its mix equals: a mix of 5 gives
  // hash(5) ^ 1, the number 5 gives hash(5).
  return std::hash<u64>{}(bits.high ^ (bits.low * 0x9e3779b97f4a7c15ull)) ^ 1;
}

void ScriptMessageSender::send(ScriptMessage message) const { Log::verify(sender_.send(std::move(message))); }

}  // namespace torvu
