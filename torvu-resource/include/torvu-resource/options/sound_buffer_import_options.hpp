#pragma once

// Import options of sound buffers: whether the sound is decoded whole at load or streamed.
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-resource/import_options.hpp"

namespace torvu {

struct SoundBufferImportOptions {
  // True: a streaming buffer, decoded while it plays; false: decoded whole at load.
  bool stream = false;

  friend bool operator==(const SoundBufferImportOptions&, const SoundBufferImportOptions&) = default;

  TORVU_REFLECT(SoundBufferImportOptions, "torvu_sound::buffer::loader::SoundBufferImportOptions", "torvu-sound",
                reflect_doc(" Defines sound buffer resource import options."),
                TORVU_FIELD(stream).doc(" Whether the buffer is streaming or not."))
};

// A side file has to say which kind of buffer it wants: "()" is malformed.
template <>
struct NotationRecordRules<SoundBufferImportOptions> {
  static constexpr std::array<std::string_view, 1> required_fields{"stream"};
  static SoundBufferImportOptions absent_value() { return {}; }
};

}  // namespace torvu
