#pragma once

// The command line of `varlen_datagen`, kept in the library so that tests can drive it:
//   varlen_datagen [--only <part>[,<part>...]] [--list] [--blend <map>] <data folder>
#include <iosfwd>
#include <span>
#include <string_view>

namespace varlen::tools {

std::string_view datagen_usage();

// Runs the tool: 0 on success, 1 when a file cannot be made or written, 2 for a bad command line
// (the error and the usage go to `err`).
int run_datagen(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

}  // namespace varlen::tools
