/*
 * Finds the machine's voice input devices and turns their raw names into readable ones. `pactl` is
 * asked first, and ALSA's device names stand in when it gives no answer or no usable source. The
 * free functions do this work afresh on each call, while `InputDeviceCatalog` keeps the answers
 * for a second so that repeated calls need not run `pactl` again. Its device list and display
 * names share one time stamp and expire together.
 */
#include <algorithm>

#include "client/audio/audio_io.hpp"
#include "client/audio/output_devices.hpp"
#include "client/audio/sound_server.hpp"
#include "client/voice/voice_capture.hpp"
#include "game/log.hpp"
#include "torvu-core/utf8.hpp"

namespace varlen::client {

namespace voice_capture_devices_cpp {

constexpr std::string_view kTarget = "client::voice_capture";
constexpr auto kCacheLife = std::chrono::seconds(1);

// `pactl` with these words, its output read as UTF-8 with replacement; a `pactl` that gives no
// answer says so once in the log.
std::optional<std::string> pactl(std::initializer_list<std::string> words) {
  const std::vector<std::string> args(words);
  auto text = sound_server::run_and_capture("pactl", args);
  // `exchange` returns the old flag, so even when several threads fail at once just one of them
  // logs.
  static std::atomic<bool> told = false;
  if (!text) {
    if (!told.exchange(true))
      VLOG_INFO(kTarget, "[voice] pactl gave no answer: capture devices come from ALSA");
    return std::nullopt;
  }
  return torvu::utf8::to_lossy(*text);
}

// The second tab-separated field of each line, monitors left out.
std::vector<std::string> source_names(std::string_view text) {
  std::vector<std::string> names;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // A line without a tab has no name field and is skipped. A line with the fields `7`, `mic0`,
    // `module` yields `mic0`, and one whose second field is `out0.monitor` yields nothing.
    if (const auto tab = line.find('\t'); tab != std::string_view::npos) {
      std::string_view field = line.substr(tab + 1);
      // Without a second tab `find` gives `npos`, and `substr` then keeps the rest of the line.
      field = field.substr(0, field.find('\t'));
      if (!field.ends_with(".monitor")) names.emplace_back(field);
    }
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return names;
}

// Rules 2-5 of the display name, the sources' text fetched only when needed.
template <class SourcesText>
std::string pretty_name(std::string_view name, SourcesText&& sources_text,
                        const std::filesystem::path& cards) {
  // Answered before `sources_text()` is called, so the default device costs no `pactl` run.
  if (name == "default") return "Default (system)";
  if (const std::optional<std::string>& text = sources_text())
    if (auto description = output_devices::block_description(*text, name, "Source #")) return *description;
  if (const auto id = output_devices::card_id(name))
    if (const auto text = output_devices::read_text_file(cards))
      if (auto card = output_devices::card_name(*text, *id)) return *card;
  return output_devices::sink_name_fallback(name);
}

// One count line, then, with INFO on, each device's name and display name (looked up only then).
void log_device_list(std::string_view target, std::string_view prefix, const std::vector<std::string>& names,
                     std::string (*resolve_pretty)(std::string_view)) {
  VLOG_INFO(target, "{} devices (deduped): {}", prefix, names.size());
  if (!game::log::enabled(game::log::Level::Info, target)) return;
  // The device lines keep just the first word of the prefix: `[voice] input` becomes `[voice]`.
  for (const std::string& name : names)
    VLOG_INFO(target, "{} raw={:?} pretty={:?}", prefix.substr(0, prefix.find(' ')), name,
              resolve_pretty(name));
}

}  // namespace voice_capture_devices_cpp

std::vector<std::string> enumerate_input_devices(const InputDeviceSources& sources) {
  using namespace voice_capture_devices_cpp;
  if (const auto text = pactl({"list", "sources", "short"})) {
    std::vector<std::string> names = source_names(*text);
    // An empty list, as when all sources are monitors, falls through to ALSA just like a missing
    // answer.
    if (!names.empty()) return names;
  }
  const std::vector<std::string> alsa = output_devices::device_names(sources.io, true);
  return output_devices::collapse_by_card(alsa);
}

std::vector<std::string> enumerate_input_devices() { return enumerate_input_devices(InputDeviceSources{}); }

std::string voice_capture::resolve_pretty(std::string_view name, const InputDeviceSources& sources) {
  using namespace voice_capture_devices_cpp;
  // The lambda returns a reference, so the text has to live outside it.
  std::optional<std::string> text;
  return pretty_name(
      name,
      [&]() -> const std::optional<std::string>& {
        text = pactl({"list", "sources"});
        return text;
      },
      sources.cards);
}

std::string voice_capture::resolve_pretty(std::string_view name) {
  return resolve_pretty(name, InputDeviceSources{});
}

std::string voice_capture::clean_description(std::string_view text) {
  return sound_server::clean_description(text);
}

// Drops both caches when a second has passed, or when `now` lies before the stamp. With a stamp of
// 10.0 s, a call at 10.9 s keeps them and one at 11.0 s does not. The stamp is set after
// `invalidate`, which would otherwise clear it.
void InputDeviceCatalog::expire(Instant now) {
  if (fetched_at_ && now >= *fetched_at_ && now - *fetched_at_ < voice_capture_devices_cpp::kCacheLife)
    return;
  invalidate();
  fetched_at_ = now;
}

void InputDeviceCatalog::invalidate() {
  fetched_at_.reset();
  names_.reset();
  pretty_.clear();
}

// The returned reference holds until the cache expires or is invalidated, so a caller that needs
// the list for longer must copy it.
const std::vector<std::string>& InputDeviceCatalog::names(Instant now) {
  expire(now);
  if (!names_) names_ = enumerate_input_devices(sources_);
  return *names_;
}

const std::string& InputDeviceCatalog::pretty(std::string_view name, Instant now) {
  expire(now);
  if (const auto found = pretty_.find(name); found != pretty_.end()) return found->second;
  return pretty_.emplace(std::string(name), voice_capture::resolve_pretty(name, sources_)).first->second;
}

InputDeviceCatalog& input_device_catalog() {
  static InputDeviceCatalog catalog;
  return catalog;
}

void log_sound_devices() {
  using namespace voice_capture_devices_cpp;
  log_device_list("client::voice_capture", "[voice] input", enumerate_input_devices(),
                  voice_capture::resolve_pretty);
  log_device_list("client::audio::output_device", "[audio-out] output", enumerate_output_devices(),
                  [](std::string_view name) { return output_device::resolve_pretty(name); });
}

}  // namespace varlen::client
