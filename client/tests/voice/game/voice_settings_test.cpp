/*
 * Checks that the voice settings change the stored values and a running capture together: a new
 * gain is applied to the open capture, while choosing another device closes it.
 */
#include "client/voice/game/voice_settings.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "client/app/game_struct.hpp"
#include "client/audio/fake_audio_io.hpp"

namespace varlen::client {
namespace {

TEST(VoiceSettingsRows, GainReachesTheRunningCaptureAndAnotherDeviceClosesIt) {
  Game g;
  g.settings = GameSettings::make_default();
  auto mic = std::make_shared<FakeAudioIo>();
  auto capture = VoiceCapture::start(std::nullopt, 1.0f, *mic);
  ASSERT_TRUE(capture);
  g.voice.voice_capture.emplace(std::move(*capture));
  // The stored gain is the clamped one, not the one asked for: 9.0 becomes 4000 thousandths and is
  // kept as 4.0, and NaN becomes 0.
  for (auto [gain, milli] :
       {std::pair{2.5f, 2500u}, {9.0f, 4000u}, {-3.0f, 0u}, {std::numeric_limits<float>::quiet_NaN(), 0u}}) {
    set_voice_input_gain(g.settings, g.voice.voice_capture, gain);
    EXPECT_EQ(g.voice.voice_capture->gain_milli(), milli);
    EXPECT_EQ(g.settings.voice_input_gain, float(milli) / 1000.0f);
  }
  // No device was chosen before either, so this choice changes nothing.
  choose_voice_input_device(g.settings, g.voice.voice_capture, std::nullopt);
  EXPECT_TRUE(g.voice.voice_capture) << "the same device keeps the capture";
  choose_voice_input_device(g.settings, g.voice.voice_capture, std::string("hw:CARD=USB,DEV=0"));
  EXPECT_FALSE(g.voice.voice_capture);
  EXPECT_FALSE(mic->has_input_stream());
  EXPECT_EQ(g.settings.voice_input_device, std::optional<std::string>("hw:CARD=USB,DEV=0"));
}

}  // namespace
}  // namespace varlen::client
