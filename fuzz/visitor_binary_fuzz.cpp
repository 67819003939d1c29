// Feeds arbitrary bytes to the binary object-tree reader.
#include <cstddef>
#include <cstdint>

#include "visitor_fuzz_common.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  varlen_fuzz::quiet_log();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Every input is read as a binary file: the magic is ours, the rest is the fuzzer's.
  std::vector<torvu::u8> bytes = {'Q', 'X', 'B', 'N'};
  bytes.insert(bytes.end(), data, data + size);
  auto visitor = torvu::Visitor::load_from_memory(std::span<const torvu::u8>(bytes));
  if (visitor) varlen_fuzz::exercise(*visitor);
  return 0;
}
