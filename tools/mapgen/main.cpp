// varlen_mapgen: writes a map description (or the built-in map) as a GLB map file.
#include <iostream>
#include <string_view>
#include <vector>

#include "varlen-tools/mapgen_cli.hpp"

int main(int argc, char** argv) {
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return varlen::tools::run_mapgen(args, std::cout, std::cerr);
}
