// Feeds arbitrary bytes to the FBX reader (binary or ASCII, as the bytes say) and interprets
// what it reads: every input must give a document or an error.
#include <cstddef>
#include <cstdint>
#include <span>

#include "torvu-core/log.hpp"
#include "torvu-impl/import/fbx/document/document.hpp"
#include "torvu-impl/import/model/fbx_load.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (const torvu::LogLevel level : {torvu::LogLevel::Info, torvu::LogLevel::Warning, torvu::LogLevel::Error}) {
    torvu::Log::set_level_enabled(level, false);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto document = torvu::fbx::FbxDocument::read(std::span<const torvu::u8>(data, size));
  if (document) (void)torvu::fbx::FbxScene::from_document(*document);
  return 0;
}
