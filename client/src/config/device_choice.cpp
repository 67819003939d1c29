/*
 * Builds a list of device choices whose first entry, nullopt, names no device, and steps through
 * it as a ring.
 */
#include "client/config/device_choice.hpp"

namespace varlen::client {

std::vector<DeviceChoice> device_choice_list(std::span<const std::string> device_names) {
  std::vector<DeviceChoice> choices{std::nullopt};
  for (const std::string& name : device_names) choices.emplace_back(name);
  return choices;
}

std::optional<std::size_t> find_device_choice(std::span<const DeviceChoice> choices,
                                              const DeviceChoice& current) {
  for (std::size_t i = 0; i < choices.size(); ++i)
    if (choices[i] == current) return i;
  return std::nullopt;
}

DeviceChoice step_device_choice(std::span<const DeviceChoice> choices, const DeviceChoice& current,
                                int step) {
  if (choices.empty()) return std::nullopt;
  const std::size_t n = choices.size();
  // A current choice that is not in the list counts as entry 0.
  const std::size_t at = find_device_choice(choices, current).value_or(0);
  // Adding n before taking 1 keeps the unsigned index from going below zero: from entry 0 of 3,
  // back is (0 + 2) % 3 = 2. A step of 0 also goes back.
  return choices[step > 0 ? (at + 1) % n : (at + n - 1) % n];
}

}  // namespace varlen::client
