/*
 * Compares both texts of a SoundError with fixed literals. Each table row builds an error through
 * its factory, then to_string() must give the readable sentence and debug() the case name,
 * followed by any payload as a quoted string in parentheses. The match is exact, so rewording a
 * message fails here.
 */
#include "torvu-sound/error.hpp"

#include <gtest/gtest.h>

namespace torvu::sound {
namespace {

TEST(SoundErrorTest, DisplayAndDebugTextsAreTheSystemsOwn) {
  struct Case {
    SoundError error;
    std::string text;
    std::string debug;
  };
  // The decoder row nests one level deeper than the others: its payload appears as Library("eof")
  // inside DecoderError, and the wrapper shows in the readable text too.
  const Case cases[] = {
      {SoundError::io("gone"), "io error: gone", "Io(\"gone\")"},
      {SoundError::no_backend(), "no backend implemented for current platform", "NoBackend"},
      {SoundError::failed_to_initialize_device("busy"), "failed to initialize device. reason: busy",
       "FailedToInitializeDevice(\"busy\")"},
      {SoundError::invalid_header(), "invalid header of sound file", "InvalidHeader"},
      {SoundError::unsupported_format(), "unsupported format of sound file", "UnsupportedFormat"},
      {SoundError::poisoned_mutex(), "attempt to use poisoned mutex", "PoisonedMutex"},
      {SoundError::math_error("nan"), "math error has occurred. reason: nan", "MathError(\"nan\")"},
      {SoundError::streaming_buffer_already_in_use(), "streaming buffer in already in use", "StreamingBufferAlreadyInUse"},
      {SoundError::decoder("eof"), "internal decoder error: Library(\"eof\")", "DecoderError(Library(\"eof\"))"},
      {SoundError::buffer_failed_to_load(), "a buffer failed to load", "BufferFailedToLoad"},
      {SoundError::buffer_is_not_loaded(), "a buffer is not loaded yet", "BufferIsNotLoaded"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.to_string(), c.text);
    EXPECT_EQ(c.error.debug(), c.debug);
  }
}

}  // namespace
}  // namespace torvu::sound
