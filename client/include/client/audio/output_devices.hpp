#pragma once

// The output devices the player may choose and their readable names: the sound server's sinks
// (`pactl list sinks short`), or else the audio layer's playback devices collapsed to one per
// sound card; a name shows as its sink's description, its card's name in /proc/asound/cards, or
// a tidied form of itself. The catalog keeps both for a second, so that a settings page
// redrawn every frame does not start `pactl` every frame.
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "client/config/device_choice.hpp"

namespace varlen::client {

class AudioIo;

inline constexpr std::string_view kAsoundCardsPath = "/proc/asound/cards";

namespace output_devices {
// The second tab-separated field of each line of `pactl list sinks short` (none for a line
// without a tab; an empty field gives an empty name), in order.
std::vector<std::string> parse_sink_names(std::string_view text);
// The card id of a name holding a token "CARD=<id>" (tokens split at spaces, commas, colons).
std::optional<std::string> card_id(std::string_view name);
// One name per card, preferring "plughw:", then "hw:", then "sysdefault:" names; the names
// without a card first, in their order, then each card's in the order the cards first appeared.
std::vector<std::string> collapse_by_card(std::span<const std::string> names);
// The cleaned description of sink `name` in `pactl list sinks` output.
std::optional<std::string> sink_description(std::string_view text, std::string_view name);
// The same for any device kind of `pactl list ...`: a line beginning `block_start` ("Sink #",
// "Source #") ends the named block.
std::optional<std::string> block_description(std::string_view text, std::string_view name,
                                             std::string_view block_start);
// The cleaned name of card `id` in /proc/asound/cards text (the line after its "[id]" line, up to
// its last " at ").
std::optional<std::string> card_name(std::string_view text, std::string_view id);
// "alsa_output.pci-0000_00_1f.3.analog-stereo" → "pci 0000 00 1f.3"; other names unchanged.
std::string sink_name_fallback(std::string_view name);
// The names of the audio layer's devices that play (or capture), in its order; `io` null: ALSA.
// A list that cannot be had is empty.
std::vector<std::string> device_names(AudioIo* io, bool capture);
// A whole text file (the cards file) read as UTF-8 with replacement; none when unreadable.
std::optional<std::string> read_text_file(const std::filesystem::path& path);
}  // namespace output_devices

// Where the device names come from. `io` null: ALSA.
struct OutputDeviceSources {
  AudioIo* io = nullptr;
  std::filesystem::path cards = kAsoundCardsPath;
};

// The device names as the sound system gives them now: starts `pactl` once.
std::vector<std::string> enumerate_output_devices(const OutputDeviceSources& sources = {});

namespace output_device {
// The display name of `name`: "Default (system)" for "default", else the first of the sink's
// description, the card's name and the tidied name. Starts `pactl` at most once.
std::string resolve_pretty(std::string_view name, const OutputDeviceSources& sources = {});
}  // namespace output_device

// The list and the display names, fetched again at most once a second or after `invalidate`.
// Main thread only.
class OutputDeviceCatalog final : public DeviceCatalog {
 public:
  explicit OutputDeviceCatalog(OutputDeviceSources sources = {}) : sources_(std::move(sources)) {}

  const std::vector<std::string>& names(Instant now) override;
  const std::string& pretty(std::string_view name, Instant now) override;
  void invalidate() override;

 private:
  void expire(Instant now);

  OutputDeviceSources sources_;
  std::optional<Instant> fetched_at_;
  std::optional<std::vector<std::string>> names_;
  // The `pactl list sinks` text of this second (none: not fetched, or `pactl` failed).
  std::optional<std::optional<std::string>> sinks_text_;
  std::map<std::string, std::string, std::less<>> pretty_;
};

// The client's one catalog.
OutputDeviceCatalog& output_device_catalog();

}  // namespace varlen::client
