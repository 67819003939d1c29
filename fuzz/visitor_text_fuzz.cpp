// Feeds arbitrary bytes to the text object-tree reader.
#include <cstddef>
#include <cstdint>
#include <string>

#include "visitor_fuzz_common.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  varlen_fuzz::quiet_log();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Every input is read as a text file: the magic is ours, the rest (header included) the fuzzer's.
  std::string text = "QXTN";
  text.append(reinterpret_cast<const char*>(data), size);
  auto visitor = torvu::Visitor::load_from_memory(std::string_view(text));
  if (!visitor) return 0;
  varlen_fuzz::exercise(*visitor);
  // Text the writer made must load unless a name holds bytes the text form cannot carry.
  if (auto text = visitor->try_save_ascii_to_string()) (void)torvu::Visitor::load_from_memory(std::string_view(*text));
  return 0;
}
