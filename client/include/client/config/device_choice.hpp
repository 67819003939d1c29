#pragma once

// Where the chosen audio device stands among the choices the settings screen steps through:
// first the system default (no name), then each enumerated device in enumeration order.
#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <cstddef>

namespace varlen::client {

// No name: the system's default device.
using DeviceChoice = std::optional<std::string>;

// The default first, then one entry per device name, in order.
std::vector<DeviceChoice> device_choice_list(std::span<const std::string> device_names);

// The index of the first entry equal to `current` (both absent, or the same bytes), or none.
std::optional<std::size_t> find_device_choice(std::span<const DeviceChoice> choices,
                                              const DeviceChoice& current);

// The entry one step from `current` (forward for a positive step, back otherwise), wrapping
// around; a choice that is not in the list (a device gone away) steps from the default.
DeviceChoice step_device_choice(std::span<const DeviceChoice> choices, const DeviceChoice& current, int step);

// The devices of one kind the settings screen steps through, with their display names: the audio
// output's and the microphone's catalogs.
class DeviceCatalog {
 public:
  using Instant = std::chrono::steady_clock::time_point;

  virtual ~DeviceCatalog() = default;
  virtual const std::vector<std::string>& names(Instant now) = 0;
  virtual const std::string& pretty(std::string_view name, Instant now) = 0;
  // The next call fetches again (the settings page opened).
  virtual void invalidate() = 0;

 protected:
  DeviceCatalog() = default;
  DeviceCatalog(const DeviceCatalog&) = default;
  DeviceCatalog& operator=(const DeviceCatalog&) = default;
};

}  // namespace varlen::client
