#pragma once

// The error vocabulary of the sound engine: `SoundError` for every sound operation and
// `DecoderError`, a failure of the file decoders as the engine carries it.
#include <string>

#include "torvu-core/types.hpp"

namespace torvu::sound {

// The decoders' own failure; its text is the decoder's description of what went wrong.
class DecoderError {
 public:
  static DecoderError library(std::string message) { return DecoderError(std::move(message)); }

  const std::string& message() const { return message_; }
  // Library("...")
  std::string debug() const;

  friend bool operator==(const DecoderError&, const DecoderError&) = default;

 private:
  explicit DecoderError(std::string message) : message_(std::move(message)) {}
  std::string message_;
};

class SoundError {
 public:
  // In discriminant order.
  enum class Kind : u8 {
    Io,
    NoBackend,
    FailedToInitializeDevice,
    InvalidHeader,
    UnsupportedFormat,
    PoisonedMutex,
    MathError,
    StreamingBufferAlreadyInUse,
    DecoderError,
    BufferFailedToLoad,
    BufferIsNotLoaded,
  };

  static SoundError io(std::string text) { return SoundError(Kind::Io, std::move(text)); }
  static SoundError no_backend() { return SoundError(Kind::NoBackend); }
  static SoundError failed_to_initialize_device(std::string reason) {
    return SoundError(Kind::FailedToInitializeDevice, std::move(reason));
  }
  static SoundError invalid_header() { return SoundError(Kind::InvalidHeader); }
  static SoundError unsupported_format() { return SoundError(Kind::UnsupportedFormat); }
  static SoundError poisoned_mutex() { return SoundError(Kind::PoisonedMutex); }
  static SoundError math_error(std::string reason) { return SoundError(Kind::MathError, std::move(reason)); }
  static SoundError streaming_buffer_already_in_use() { return SoundError(Kind::StreamingBufferAlreadyInUse); }
  static SoundError decoder(DecoderError error) { return SoundError(Kind::DecoderError, error.message()); }
  static SoundError decoder(std::string message) { return SoundError(Kind::DecoderError, std::move(message)); }
  static SoundError buffer_failed_to_load() { return SoundError(Kind::BufferFailedToLoad); }
  static SoundError buffer_is_not_loaded() { return SoundError(Kind::BufferIsNotLoaded); }

  Kind kind() const { return kind_; }
  // The payload text: the I/O error's text, the reason, or the decoder's message.
  const std::string& text() const { return text_; }

  // "streaming buffer in already in use", "internal decoder error: Library(...)", ...
  std::string to_string() const;
  // The variant's name, with the payload in parentheses where there is one.
  std::string debug() const;

  friend bool operator==(const SoundError&, const SoundError&) = default;

 private:
  explicit SoundError(Kind kind, std::string text = {}) : kind_(kind), text_(std::move(text)) {}

  Kind kind_;
  std::string text_;
};

}  // namespace torvu::sound
