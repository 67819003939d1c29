// varlen_datagen: writes the whole generated data set into a data folder.
#include <iostream>
#include <string_view>
#include <vector>

#include "varlen-tools/data_set_cli.hpp"

int main(int argc, char** argv) {
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return varlen::tools::run_datagen(args, std::cout, std::cerr);
}
