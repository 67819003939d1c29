#pragma once

// How the client opens its connection to a server: the conditioner the command line asks for
// and the id it connects with.
#include <expected>
#include <optional>
#include <string>

#include "client/net/network_client.hpp"

namespace varlen::client {

struct ClientConfig;
struct GameSettings;

// The conditioner seed when `--net-sim-seed` is not given.
inline constexpr u64 kConnectionConditionerSeed = 0xc0ffee12345678ull;

// The conditioner of `--net-sim`, `--net-drop` and `--net-latency-ms`, with its seed; none when
// none is asked for. An unknown profile is the error with its text.
std::expected<std::optional<ConditionerSettings>, std::string> connection_conditioner(
    const ClientConfig& config);
// `--client-id` when given, else the settings' id.
const std::string& connection_client_id(const ClientConfig& config, const GameSettings& settings);

}  // namespace varlen::client
