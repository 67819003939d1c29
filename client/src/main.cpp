// varlen: the game client, its embedded server and its bots.
#include <string>
#include <vector>

#include "client/app/main.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  varlen::client::end_process(
      varlen::client::run_client(std::move(args), varlen::client::EntryServices::real()));
}
