#pragma once

// The registry of scripted test scenarios, by name.
#include <string_view>
#include <vector>

namespace varlen::client {

// Every registered scenario's name, in registry order.
std::vector<std::string_view> list_scenarios();

}  // namespace varlen::client
