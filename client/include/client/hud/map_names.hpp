#pragma once

// What a map's folder name looks like on screen.
#include <string>
#include <string_view>

namespace varlen::client {

// "dust_two_baked" → "Dust two": a trailing "_baked" dropped, every "_" a space, the first
// character upper-cased with the full Unicode mapping ("ß" → "SS"). Pure; never fails.
std::string prettify_map_name(std::string_view name);

}  // namespace varlen::client
