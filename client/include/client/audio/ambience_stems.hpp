#pragma once

// The names of the ambience sound files ("data/sounds/ambience/<stem>.ogg"), for the list the
// acoustic surroundings pick from.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varlen::client {

inline constexpr std::string_view kAmbienceDirectory = "data/sounds/ambience";

// The next stem of the listing: entries that cannot be read, names that are not UTF-8 and names
// not ending exactly ".ogg" are skipped. The entry's type is not looked at (a folder "x.ogg"
// counts), and ".ogg" alone yields the empty stem. None once the listing is exhausted.
std::optional<std::string> next_ambience_stem(std::filesystem::directory_iterator& listing);

// Every stem of `directory`, in ascending byte order; none when it cannot be opened.
std::vector<std::string> list_available_stems(const std::filesystem::path& directory = kAmbienceDirectory);

}  // namespace varlen::client
