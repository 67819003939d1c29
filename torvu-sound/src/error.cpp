/*
 * Turns sound errors into text in two styles: a readable sentence, and a debug form that shows the
 * kind's name with its payload. Both switch on the stored kind and use the stored text just for
 * the kinds that carry a message.
 */
#include "torvu-sound/error.hpp"

#include <fmt/core.h>

namespace torvu::sound {

// The {:?} format quotes and escapes the message, so bad "x" gives Library("bad \"x\"").
std::string DecoderError::debug() const { return fmt::format("Library({:?})", message_); }

std::string SoundError::to_string() const {
  switch (kind_) {
    case Kind::Io:
      return "io error: " + text_;
    case Kind::NoBackend:
      return "no backend implemented for current platform";
    case Kind::FailedToInitializeDevice:
      return "failed to initialize device. reason: " + text_;
    case Kind::InvalidHeader:
      return "invalid header of sound file";
    case Kind::UnsupportedFormat:
      return "unsupported format of sound file";
    case Kind::PoisonedMutex:
      return "attempt to use poisoned mutex";
    case Kind::MathError:
      return "math error has occurred. reason: " + text_;
    case Kind::StreamingBufferAlreadyInUse:
      return "streaming buffer in already in use";
    case Kind::DecoderError:
      // The text is wrapped as a library error first, so eof reads as internal decoder error:
      // Library("eof").
      return "internal decoder error: " + DecoderError::library(text_).debug();
    case Kind::BufferFailedToLoad:
      return "a buffer failed to load";
    case Kind::BufferIsNotLoaded:
      return "a buffer is not loaded yet";
  }
  // Reached only when kind_ matches none of the cases. With no default label, a compiler can warn
  // about a newly added kind that is not handled.
  return {};
}

std::string SoundError::debug() const {
  switch (kind_) {
    case Kind::Io:
      return fmt::format("Io({:?})", text_);
    case Kind::NoBackend:
      return "NoBackend";
    case Kind::FailedToInitializeDevice:
      return fmt::format("FailedToInitializeDevice({:?})", text_);
    case Kind::InvalidHeader:
      return "InvalidHeader";
    case Kind::UnsupportedFormat:
      return "UnsupportedFormat";
    case Kind::PoisonedMutex:
      return "PoisonedMutex";
    case Kind::MathError:
      return fmt::format("MathError({:?})", text_);
    case Kind::StreamingBufferAlreadyInUse:
      return "StreamingBufferAlreadyInUse";
    case Kind::DecoderError:
      return "DecoderError(" + DecoderError::library(text_).debug() + ")";
    case Kind::BufferFailedToLoad:
      return "BufferFailedToLoad";
    case Kind::BufferIsNotLoaded:
      return "BufferIsNotLoaded";
  }
  return {};
}

}  // namespace torvu::sound
