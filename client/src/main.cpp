// varlen: the game client, its embedded server and its bots.
#include "client/app/run_client.hpp"

int main(int argc, char** argv) {
  varlen::client::end_process(varlen::client::run_client(argc, argv, varlen::client::EntryServices::real()));
}
