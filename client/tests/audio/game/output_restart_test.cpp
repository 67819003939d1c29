// Reopening the output on another device over the scripted audio layer, and muting a player's
// voice in a real settings.json.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "client/audio/fake_audio_io.hpp"
#include "mix_support.hpp"
#include "torvu-sound/engine.hpp"

namespace varlen::client::mix_test {
namespace {

constexpr std::string_view kControl = "client::game_audio";

TEST(RestartAudioOutput, TheOldStreamClosesBeforeTheNewOneOpens) {
  MixGame m;
  FakeAudioIo io;
  io.device_list = std::vector<AudioDevice>{{"default", true}, {"hw:CARD=USB,DEV=0", true}};
  m.game.restart_audio_output(io);
  EXPECT_EQ(m.log.messages(Level::Warn, kControl),
            std::vector<std::string>{"restart_audio_output called before plugin_init wired the engine — ignored"});
  EXPECT_TRUE(io.events.empty());

  m.game.sound_engine = std::make_shared<snd::SoundEngine>(snd::SoundEngine::without_device());
  m.game.settings.audio_output_device = "hw:CARD=USB,DEV=0";
  m.game.restart_audio_output(io);
  ASSERT_TRUE(m.game.audio.audio_output.has_value());
  EXPECT_EQ(m.game.audio.audio_output->device_name(), "hw:CARD=USB,DEV=0");
  EXPECT_TRUE(m.log.contains("game-audio output restarted on 'hw:CARD=USB,DEV=0'"));
  io.events.clear();
  m.game.settings.audio_output_device.reset();
  m.game.restart_audio_output(io);
  // The first stream paused and closed before the default device was even looked at.
  ASSERT_GE(io.events.size(), 3u);
  EXPECT_EQ(io.events[0], "pause");
  EXPECT_EQ(io.events[1], "close");
  EXPECT_EQ(std::count(io.events.begin(), io.events.end(), "close"), 1);
  EXPECT_EQ(m.game.audio.audio_output->device_name(), "default");

  // A start that fails leaves no output, though one was open.
  io.play_error = "device busy";
  m.game.restart_audio_output(io);
  EXPECT_FALSE(m.game.audio.audio_output.has_value());
  EXPECT_FALSE(io.has_stream());
  EXPECT_TRUE(m.log.contains("game-audio output restart failed: stream start: device busy"));
}

std::string settings_text() {
  std::ifstream in("settings.json");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(TogglePlayerMute, MutesByClientIdAndSavesAtOnce) {
  MixGame m;
  m.game.settings = GameSettings::make_default();
  const std::string id = "0123456789abcdef-0123456789abcdef";
  m.game.roster.peer_client_ids[PlayerId(5)] = id;
  m.game.remote.remote_players[PlayerId(5)].name = "Bad\nName";
  m.game.roster.peer_client_ids[PlayerId(6)] = "fedcba9876543210-fedcba9876543210";
  struct Step {
    PlayerId player;
    std::optional<bool> muted;  // the entry of player 5 afterwards; none: no entry
    std::string line;
  };
  const std::vector<Step> steps = {
      {PlayerId(5), true, "[voice] muted player 5 (Bad\\nName)"},
      {PlayerId(5), std::nullopt, "[voice] unmuted player 5 (Bad\\nName)"},
      {PlayerId(6), std::nullopt, "[voice] muted player 6 (?)"},
  };
  for (const Step& s : steps) {
    m.game.toggle_player_mute(s.player);
    EXPECT_EQ(m.log.messages(Level::Info, kControl).back(), s.line);
    const GameSettings saved = GameSettings::load();
    const auto entry = saved.voice_player_overrides.find(id);
    EXPECT_EQ(entry == saved.voice_player_overrides.end() ? std::nullopt : std::optional(entry->second.muted),
              s.muted)
        << s.line;
  }
  // With a volume of its own the unmuted entry stays.
  m.game.toggle_player_mute(PlayerId(5));
  m.game.settings.voice_player_overrides[id].volume = 0.5f;
  m.game.toggle_player_mute(PlayerId(5));
  const auto kept = GameSettings::load().voice_player_overrides.at(id);
  EXPECT_FALSE(kept.muted);
  EXPECT_EQ(kept.volume, 0.5f);

  // A player without a known client id changes and writes nothing.
  const std::string before = settings_text();
  m.game.toggle_player_mute(PlayerId(9));
  EXPECT_EQ(m.log.messages(Level::Warn, kControl).back(), "[voice] toggle_player_mute: no client_id cached for player 9");
  EXPECT_EQ(settings_text(), before);
}

}  // namespace
}  // namespace varlen::client::mix_test
