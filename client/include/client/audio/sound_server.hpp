#pragma once

// What the sound server (`pactl`) says about the devices. A missing `pactl`, or one that fails,
// says nothing: the lists are empty and no description is found.
#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varlen::client::sound_server {

// The standard output of `program` (found through PATH) run with `args`, without a shell and
// with nothing on its standard input; none when it cannot be started, does not exit with status 0
// or is still running after `timeout` (it is then killed).
std::optional<std::string> run_and_capture(std::string_view program, std::span<const std::string> args,
                                           std::chrono::milliseconds timeout = std::chrono::seconds(2));

enum class DeviceKind { Sink, Source };

// The names of `pactl list short sinks|sources` in its order, without duplicates; monitor
// sources (names ending ".monitor") are left out.
std::vector<std::string> device_names(DeviceKind kind);
// The description `pactl list sinks|sources` gives the device of that name.
std::optional<std::string> device_description(DeviceKind kind, std::string_view name);
// A description without the endings the sound system appends: " Analog Stereo", " Analog
// Mono", " Digital Stereo", " Mono Fallback", " Stereo Fallback", " HiFi", each removed at most
// once in this order, then trimmed.
std::string clean_description(std::string_view description);

// Lines of "pactl list short ..." output: the second tab-separated column of each.
std::vector<std::string> parse_short_list(std::string_view text, bool skip_monitors);
// The "Description:" of the block whose "Name:" is `name` in "pactl list ..." output.
std::optional<std::string> parse_description(std::string_view text, std::string_view name);

}  // namespace varlen::client::sound_server
