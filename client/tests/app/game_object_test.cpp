// `Game` as an engine object: what a copy holds, the saved layout of its 18 fields, and its
// reflected view.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <utility>

#include "app_test_support.hpp"
#include "client/app/game_struct.hpp"
#include "client/map/shader_watcher.hpp"
#include "client/voice/voice_capture.hpp"
#include "client/voice/voice_encoder.hpp"
#include "console_test_support.hpp"
#include "game/player_id_reflect.hpp"
#include "game/protocol/network_socket.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-core/visitor/visitor.hpp"
#include "torvu-core/visitor/visitor_node.hpp"

namespace varlen::client::app_test {
namespace game_object_test {

// An arbitrary fixed moment. A copy made with `copy_clock` must carry exactly this value in its
// `last_log` fields, which a reading of the real clock would not match.
const Instant kCopyInstant = Instant(std::chrono::seconds(777));
Instant copy_clock() { return kCopyInstant; }

// Fatal paths throw while one of these lives.
class ThrowingPanics {
 public:
  // `set_panic_handler` hands back the handler it replaces. The destructor reinstalls that one, so
  // guards must end in the reverse order of their creation, as scoped locals do.
  ThrowingPanics() : previous_(torvu::set_panic_handler(torvu::throwing_panic_handler)) {}
  ~ThrowingPanics() { torvu::set_panic_handler(previous_); }

 private:
  torvu::PanicHandler previous_;
};

// Returns the message of the panic raised by `f`, or an empty string if `f` returned normally. A
// `starts_with` check on the result therefore also fails when no panic happened. Exceptions of
// other types pass through, and the guard still restores the handler on the way out.
std::string panic_of(const std::function<void()>& f) {
  ThrowingPanics panics;
  try {
    f();
  } catch (const torvu::PanicError& e) {
    return e.message;
  }
  return "";
}

// ---- Copying ------------------------------------------------------------------------------------

TEST(GameCopy, ContainersAreIndependentAndSharedObjectsAreHeldOnceMore) {
  // Declared before the game, so it is destroyed after it.
  Workspace workspace;
  std::unique_ptr<Game> source = Game::create(ClientConfig{});
  source->figures.pose_twist_log[game::PlayerId(3)] = 12.5f;
  source->console.console_log = {"one"};
  source->controls.wheel_pulse_queue.push_back({"MouseWheelUp", true});
  source->settings.fov.value = 100.0f;
  source->menu.fps_cap_handle = std::make_shared<u32>(144);
  source->map_tools.shader_watcher = std::make_shared<ShaderWatcher>();
  source->camera = NodeHandle(4, 9);
  source->crosshair_view.crosshair.root = WidgetHandle(2, 3);
  // The counts are read after the source is filled and before the copy exists. The later checks
  // are relative to these numbers, so they hold however many other holders the created game
  // already has.
  const long caps = source->menu.fps_cap_handle.use_count();
  const usize shaders = source->effects.blast_indicator_shader.untyped.use_count();
  const long sockets = source->menu.probe_socket.use_count();
  // A null pointer has a use count of zero, and copying it leaves it at zero. Without a real
  // socket the check for one more holder could not succeed.
  ASSERT_TRUE(source->menu.probe_socket);

  {
    // The inner scope ends the copy's life before the last two checks of the test, which look at
    // the counts once it is gone.
    Game copy(*source, copy_clock);
    EXPECT_EQ(copy.figures.pose_twist_log, source->figures.pose_twist_log);
    EXPECT_EQ(copy.camera, source->camera);
    EXPECT_EQ(copy.crosshair_view.crosshair.root, source->crosshair_view.crosshair.root);
    EXPECT_EQ(copy.settings, source->settings);
    EXPECT_EQ(copy.controls.wheel_pulse_queue.size(), 1u);

    // Change the copy's containers and settings by adding, overwriting and clearing, then look at
    // the source. Its twist log still has one entry, its field of view is still 100 and its pulse
    // is still queued, so no storage is shared.
    copy.figures.pose_twist_log[game::PlayerId(4)] = 1.0f;
    copy.console.console_log.push_back("two");
    copy.settings.fov.value = 60.0f;
    copy.controls.wheel_pulse_queue.clear();
    EXPECT_EQ(source->figures.pose_twist_log.size(), 1u);
    EXPECT_EQ(source->console.console_log, std::vector<std::string>{"one"});
    EXPECT_EQ(source->settings.fov.value, 100.0f);
    EXPECT_EQ(source->controls.wheel_pulse_queue.size(), 1u);

    // Exactly one more holder: a deep copy would leave the source's count as it was, and a second
    // hidden reference would raise it by two.
    EXPECT_EQ(copy.menu.fps_cap_handle.use_count(), caps + 1);
    EXPECT_EQ(copy.effects.blast_indicator_shader.untyped.use_count(), shaders + 1);
    EXPECT_EQ(copy.menu.probe_socket.use_count(), sockets + 1);
    EXPECT_EQ(copy.map_tools.shader_watcher, source->map_tools.shader_watcher);
    EXPECT_EQ(copy.effects.blast_indicator_shader, source->effects.blast_indicator_shader);
    // A frame cap set through either is seen by both.
    *copy.menu.fps_cap_handle = 30;
    EXPECT_EQ(*source->menu.fps_cap_handle, 30u);
  }
  // The counts are back at their first values, so destroying the copy released what it held.
  EXPECT_EQ(source->menu.fps_cap_handle.use_count(), caps);
  EXPECT_EQ(source->effects.blast_indicator_shader.untyped.use_count(), shaders);
}

// A resource of any type that is still loading: enough to count its holders.
template <class T>
Res<T> pending() {
  // A new resource with its own random id is made on every call, so the entries filled from here
  // never add to one another's holder count.
  return Res<T>(torvu::UntypedResource::new_pending(torvu::Uuid::new_v4(), torvu::ResourceKind::External));
}

// Three overloads let the table of counters below use one call for a plain resource, an optional
// one and a shared pointer, with `long` as the common result.
template <class T>
long holders(const Res<T>& r) {
  return static_cast<long>(r.untyped.use_count());
}
// Dereferences the optional without a check, so the field must have been filled before it is
// counted.
template <class T>
long holders(const std::optional<Res<T>>& r) {
  return static_cast<long>(r->untyped.use_count());
}
template <class T>
long holders(const std::shared_ptr<T>& p) {
  return p.use_count();
}

// Starts from a default-constructed game, and the test fills in each shared value that it counts.
// A further shared field needs both an assignment here and a row in the `shared` table to be
// covered.
TEST(GameCopy, EverySharedValueIsTheSameObjectHeldOnceMore) {
  Game source;
  source.map_tools.shader_watcher = std::make_shared<ShaderWatcher>();
  source.map_join.pending_map_load = pending<torvu::Model>();
  source.effects.vfx_emission_tex = pending<torvu::Texture>();
  source.audio.bomb_beep_track = pending<torvu::sound::SoundBuffer>();
  source.audio.tinnitus_loop_buffer = pending<torvu::sound::SoundBuffer>();
  source.audio.wind_loop_buffer = pending<torvu::sound::SoundBuffer>();
  source.effects.blast_indicator_shader = pending<torvu::Shader>();
  source.effects.blast_indicator_surface = pending<torvu::SurfaceData>();
  // Port zero lets the system choose a free port, so the test does not depend on a particular one
  // being available.
  source.menu.probe_socket = std::make_shared<proto::NetworkSocket>(*proto::NetworkSocket::bind("127.0.0.1:0"));
  source.menu.fps_cap_handle = std::make_shared<u32>(60);
  source.hud.hud_font = pending<torvu::Font>();
  // Containers whose elements hold shared values.
  source.crosshair_view.crosshair.texture = pending<torvu::Texture>();
  // One element is enough: the copy gets its own vector, but the element in it must refer to the
  // same material.
  source.map_scene.foliage_materials = {pending<torvu::Material>()};
  source.audio.preloaded_sound_buffers = {pending<torvu::sound::SoundBuffer>()};
  source.figures.nameplate_texture_cache[{"Dev", torvu::Color{1, 2, 3, 4}}] = pending<torvu::Texture>();

  // Each counter takes the game as an argument, so the same function can be run on the source and
  // on the copy. The container rows need at least one element: `at(0)` throws on an empty vector,
  // and `begin()` of an empty map must not be dereferenced.
  const std::vector<std::pair<const char*, std::function<long(const Game&)>>> shared = {
      {"shader_watcher", [](const Game& g) { return holders(g.map_tools.shader_watcher); }},
      {"pending_map_load", [](const Game& g) { return holders(g.map_join.pending_map_load); }},
      {"vfx_emission_tex", [](const Game& g) { return holders(g.effects.vfx_emission_tex); }},
      {"bomb_beep_track", [](const Game& g) { return holders(g.audio.bomb_beep_track); }},
      {"tinnitus_loop_buffer", [](const Game& g) { return holders(g.audio.tinnitus_loop_buffer); }},
      {"wind_loop_buffer", [](const Game& g) { return holders(g.audio.wind_loop_buffer); }},
      {"blast_indicator_shader", [](const Game& g) { return holders(g.effects.blast_indicator_shader); }},
      {"blast_indicator_surface", [](const Game& g) { return holders(g.effects.blast_indicator_surface); }},
      {"probe_socket", [](const Game& g) { return holders(g.menu.probe_socket); }},
      {"fps_cap_handle", [](const Game& g) { return holders(g.menu.fps_cap_handle); }},
      {"hud_font", [](const Game& g) { return holders(g.hud.hud_font); }},
      {"crosshair", [](const Game& g) { return holders(g.crosshair_view.crosshair.texture); }},
      {"map_scene.foliage_materials", [](const Game& g) { return holders(g.map_scene.foliage_materials.at(0)); }},
      {"preloaded_sound_buffers",
       [](const Game& g) { return holders(g.audio.preloaded_sound_buffers.at(0)); }},
      {"nameplate_texture_cache",
       [](const Game& g) { return holders(g.figures.nameplate_texture_cache.begin()->second); }},
  };
  std::vector<long> before;
  // `before[i]` belongs to `shared[i]`. The two are matched by index alone, so this loop must walk
  // the table in the same order as the one after the copy.
  for (const auto& [name, count] : shared) before.push_back(count(source));
  const Game copy(source, copy_clock);
  for (usize i = 0; i < shared.size(); ++i) {
    // The count is read through both games. A resource with one holder before must show two from
    // either side. If the copy had made its own object, the source would still show one.
    EXPECT_EQ(shared[i].second(source), before[i] + 1) << shared[i].first;
    EXPECT_EQ(shared[i].second(copy), before[i] + 1) << shared[i].first;
  }
  // Matching counts do not by themselves show that both sides name the same object, so a few
  // values are compared directly. For the socket this is pointer identity.
  EXPECT_EQ(copy.map_join.pending_map_load, source.map_join.pending_map_load);
  EXPECT_EQ(copy.menu.probe_socket, source.menu.probe_socket);
  EXPECT_EQ(copy.figures.nameplate_texture_cache, source.figures.nameplate_texture_cache);
}

// The voice records are rebuilt for the copy instead of being carried over. The source gets
// non-zero counters and one speaker first, so that the zeros found in the copy can only come from
// that rebuild.
TEST(GameCopy, VoiceRecordsAreNewAndStampedAtTheCopy) {
  Game source;
  source.voice_streams.voice_decoder.packets_received = 5;
  source.voice_streams.voice_decoder.packets_received_team = 2;
  source.voice.voice_playback.speakers.emplace(PlayerId(3), VoiceSpeaker{});
  source.voice.voice_playback.blocks_pushed = 9;
  const Game copy(source, copy_clock);
  EXPECT_EQ(copy.voice_streams.voice_decoder.last_log, kCopyInstant);
  EXPECT_EQ(copy.voice_streams.voice_decoder.packets_received, 0u);
  EXPECT_EQ(copy.voice_streams.voice_decoder.packets_received_team, 0u);
  EXPECT_EQ(copy.voice.voice_playback.last_log, kCopyInstant);
  EXPECT_EQ(copy.voice.voice_playback.active_speakers(), 0u);
  EXPECT_EQ(copy.voice.voice_playback.blocks_pushed, 0u);
  // The source's encoder, capture and output are empty at this point, and an empty one stays empty
  // in the copy.
  EXPECT_FALSE(copy.voice.voice_encoder.has_value());
  EXPECT_FALSE(copy.voice.voice_capture.has_value());
  EXPECT_FALSE(copy.audio.audio_output.has_value());

  source.voice.voice_encoder.emplace();
  const Game with_encoder(source, copy_clock);
  ASSERT_TRUE(with_encoder.voice.voice_encoder.has_value());
  // The copy has an encoder because the source has one, but at a different address: it is a
  // separate object, unlike the shared resources in the tests above.
  EXPECT_NE(with_encoder.voice.voice_encoder.get(), source.voice.voice_encoder.get());

  // The plain copy takes the moment from the monotonic clock.
  const Instant before = std::chrono::steady_clock::now();
  const Game plain(source);
  // The exact moment of the copy is unknown, so it is bracketed: the decoder's stamp is no earlier
  // than the reading before the copy, and the playback's stamp no later than a reading after it.
  EXPECT_GE(plain.voice_streams.voice_decoder.last_log, before);
  EXPECT_LE(plain.voice.voice_playback.last_log, std::chrono::steady_clock::now());
}

// Copying a game with a live capture or output ends in a panic, not in a copy that lacks the
// device. Code that copies a game must make sure both are empty.
TEST(GameCopy, ALiveCaptureOrOutputCannotBeCopied) {
  Game with_capture;
  with_capture.voice.voice_capture.emplace();
  EXPECT_TRUE(panic_of([&] {
                Game copy(with_capture);
              }).starts_with("not implemented: VoiceCapture cannot be cloned"));
  Game with_output;
  with_output.audio.audio_output.emplace();
  // The message is kept because two parts of it are checked: the type that refused and the reason
  // given.
  const std::string output = panic_of([&] { Game copy(with_output); });
  EXPECT_TRUE(output.starts_with("not implemented: GameAudioOutput cannot be cloned")) << output;
  EXPECT_NE(output.find("audio output stream cannot be shared"), std::string::npos);
  // With both devices live, the capture's refusal is the one reported, so the copy reaches the
  // capture before the output.
  with_output.voice.voice_capture.emplace();
  EXPECT_TRUE(panic_of([&] {
                Game copy(with_output);
              }).starts_with("not implemented: VoiceCapture cannot be cloned"));
}

TEST(GameCopy, TheConnectionIsSharedAndSaysDisconnectOnceWithItsLastHolder) {
  StandInServer server;
  // Both games are held by `unique_ptr` so that the test can choose when each one ends.
  auto source = std::make_unique<Game>();
  source->network = server.client();
  (void)server.receive();  // the Connect
  auto copy = std::make_unique<Game>(*source);
  EXPECT_EQ(copy->network, source->network);
  // Just the two games hold the connection. A third holder would keep it open after both are gone,
  // and the final message would not arrive.
  EXPECT_EQ(source->network.use_count(), 2);
  copy.reset();
  // The source still holds the connection, so ending the copy must send nothing. The short wait
  // gives a wrongly sent message time to show up.
  EXPECT_TRUE(server.receive(std::chrono::milliseconds(100)).empty());
  source.reset();
  const auto last = server.receive();
  // Exactly one message: the copy's end did not leave a second one waiting.
  ASSERT_EQ(last.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<proto::ClientMessage::Disconnect>(last[0].value));
}

// ---- Saving -------------------------------------------------------------------------------------

void fill_saved_fields(Game& g) {
  // The values differ from those of a new game, so a field that is not loaded shows up. The widget
  // handles use the numbers 1 to 10 and the tallies run from 11 to 15.5, so swapped handles or
  // tallies show up too. The fractions, such as 0.25 and -3.5, are exact in binary floating point,
  // which lets the round trip be compared without a tolerance.
  g.figures.pose_twist_log = {{game::PlayerId(1), 10.0f}, {game::PlayerId(7), -3.5f}};
  g.figures.pose_gun_log = {{game::PlayerId(2), 0.25f}};
  g.controls.last_refund_weapon_input = u8{4};
  g.controls.shift_held = true;
  g.audio.bomb_beep_elapsed = 12.75f;
  g.hud.pickup_prompt_text = WidgetHandle(1, 2);
  g.hud.weight_text = WidgetHandle(3, 4);
  g.hud.utility_count_text = WidgetHandle(5, 6);
  g.hud.voice_speakers_text = WidgetHandle(7, 8);
  g.hud.voice_speakers_panel = WidgetHandle(9, 10);
  g.tallies.my_assists = 11;
  g.tallies.my_flash_assists = 12;
  g.tallies.my_team_flashes = 13;
  g.tallies.my_enemies_flashed = 14;
  g.tallies.my_score = 15.5f;
  g.flashes.bomb_death_flash_timer = 1.5f;
  // One of the keys contains brackets and several colons, so the text encoding has to carry
  // punctuation inside a string.
  g.menu.probe_sent_at = {{"10.0.0.1:27015", 3.0f}, {"[::1]:27015", 4.0f}};
  g.crosshair_view.crosshair_visual_dirty = true;
}

void expect_saved_fields_equal(const Game& a, const Game& b) {
  // One check for each field set by `fill_saved_fields`. The two lists must grow together: a field
  // that is filled but not compared here would be lost without a failure.
  EXPECT_EQ(a.figures.pose_twist_log, b.figures.pose_twist_log);
  EXPECT_EQ(a.figures.pose_gun_log, b.figures.pose_gun_log);
  EXPECT_EQ(a.controls.last_refund_weapon_input, b.controls.last_refund_weapon_input);
  EXPECT_EQ(a.controls.shift_held, b.controls.shift_held);
  EXPECT_EQ(a.audio.bomb_beep_elapsed, b.audio.bomb_beep_elapsed);
  EXPECT_EQ(a.hud.pickup_prompt_text, b.hud.pickup_prompt_text);
  EXPECT_EQ(a.hud.weight_text, b.hud.weight_text);
  EXPECT_EQ(a.hud.utility_count_text, b.hud.utility_count_text);
  EXPECT_EQ(a.hud.voice_speakers_text, b.hud.voice_speakers_text);
  EXPECT_EQ(a.hud.voice_speakers_panel, b.hud.voice_speakers_panel);
  EXPECT_EQ(a.tallies.my_assists, b.tallies.my_assists);
  EXPECT_EQ(a.tallies.my_flash_assists, b.tallies.my_flash_assists);
  EXPECT_EQ(a.tallies.my_team_flashes, b.tallies.my_team_flashes);
  EXPECT_EQ(a.tallies.my_enemies_flashed, b.tallies.my_enemies_flashed);
  EXPECT_EQ(a.tallies.my_score, b.tallies.my_score);
  EXPECT_EQ(a.flashes.bomb_death_flash_timer, b.flashes.bomb_death_flash_timer);
  EXPECT_EQ(a.menu.probe_sent_at, b.menu.probe_sent_at);
  EXPECT_EQ(a.crosshair_view.crosshair_visual_dirty, b.crosshair_view.crosshair_visual_dirty);
}

// Takes a mutable game because the same `visit` serves saving and loading. The record is stored
// under the region name `Game`, and a loader must pass that same name to find it.
torvu::Visitor saved(Game& g) {
  torvu::Visitor writer;
  EXPECT_TRUE(g.visit("Game", writer));
  return writer;
}

TEST(GameSaving, TheEighteenFieldsRoundTripInBothEncodings) {
  Game source;
  fill_saved_fields(source);
  torvu::Visitor writer = saved(source);
  // Both encodings are taken from the same writer, so a mismatch in just one of them points at the
  // encoding and not at the fields.
  auto binary = writer.save_binary_to_vec();
  ASSERT_TRUE(binary);
  const std::string text = writer.save_ascii_to_string();
  for (const bool as_text : {false, true}) {
    SCOPED_TRACE(as_text ? "text" : "binary");
    auto reader = as_text ? torvu::Visitor::load_from_memory(std::string_view(text))
                          : torvu::Visitor::load_from_memory(std::span<const u8>(*binary));
    ASSERT_TRUE(reader);
    // A new game for each pass, so the text pass cannot succeed on values left by the binary one.
    Game loaded;
    loaded.figures.pose_twist_log[game::PlayerId(99)] = 1.0f;  // replaced, not merged
    loaded.console.console_log = {"not saved"};
    ASSERT_TRUE(loaded.visit("Game", *reader));
    expect_saved_fields_equal(loaded, source);
    // Loading touches the saved fields alone: the log set just before the load is still there.
    EXPECT_EQ(loaded.console.console_log, std::vector<std::string>{"not saved"});
  }
  // The saved names, and nothing else in the region.
  for (const char* name : {"PoseTwistLog", "LastRefundWeaponInput", "PickupPromptText", "ProbeSentAt"})
    EXPECT_NE(text.find(name), std::string::npos) << name;
  EXPECT_EQ(text.find("console_log"), std::string::npos);
}

// First walks the record by hand to pin its layout, then loads it over a filled game to show that
// empty values overwrite existing ones.
TEST(GameSaving, OptionalsAndEmptyMaps) {
  Game source;  // no refund input, empty maps
  torvu::Visitor writer = saved(source);
  auto reader = torvu::Visitor::load_from_memory(writer.save_ascii_to_string());
  ASSERT_TRUE(reader);
  {
    auto game_region = reader->enter_region("Game");
    ASSERT_TRUE(game_region);
    {
      // This region is closed by the end of its block before `PoseTwistLog` is entered, because
      // the two are siblings inside `Game` and not nested.
      auto refund = reader->enter_region("LastRefundWeaponInput");
      ASSERT_TRUE(refund);
      // Both start at 9, a value the record does not hold, so the zero expected below must have
      // been read.
      u8 is_some = 9, data = 9;
      ASSERT_TRUE(torvu::visit("IsSome", is_some, *reader));
      EXPECT_EQ(is_some, 0);
      // An empty optional is stored as the flag alone, with no `Data` entry beside it.
      EXPECT_FALSE(torvu::visit("Data", data, *reader));
    }
    auto map = reader->enter_region("PoseTwistLog");
    ASSERT_TRUE(map);
    // A map is stored as `Count` followed by numbered item regions. An empty one has a count of
    // zero and no `Item0`.
    u32 count = 9;
    ASSERT_TRUE(torvu::visit("Count", count, *reader));
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(reader->enter_region("Item0"));
  }
  Game loaded;
  // Filling the target first matters: in a new game these fields are already empty, and the checks
  // would pass even if the load did nothing.
  fill_saved_fields(loaded);
  // A new reader, so the load does not depend on where the walk above left the first one.
  auto again = torvu::Visitor::load_from_memory(writer.save_ascii_to_string());
  ASSERT_TRUE(loaded.visit("Game", *again));
  EXPECT_TRUE(loaded.figures.pose_twist_log.empty());
  EXPECT_TRUE(loaded.menu.probe_sent_at.empty());
  EXPECT_FALSE(loaded.controls.last_refund_weapon_input.has_value());
}

// A record of only the first fields, as an older or damaged save would hold it.
torvu::Visitor partial_record(Game& from, u8 is_some) {
  torvu::Visitor writer;
  {
    // The block ends the region guard before the writer is returned.
    auto region = writer.enter_region("Game");
    EXPECT_TRUE(region);
    EXPECT_TRUE(torvu::visit("PoseTwistLog", from.figures.pose_twist_log, writer));
    EXPECT_TRUE(torvu::visit("PoseGunLog", from.figures.pose_gun_log, writer));
    {
      auto refund = writer.enter_region("LastRefundWeaponInput");
      // Differs from the 4 that `fill_saved_fields` sets, so a loaded 5 is known to come from this
      // record.
      u8 data = 5;
      EXPECT_TRUE(torvu::visit("IsSome", is_some, writer));
      // Follows the saved layout, in which `Data` is written only when the flag says there is a
      // value.
      if (is_some != 0) {
        EXPECT_TRUE(torvu::visit("Data", data, writer));
      }
    }
    EXPECT_TRUE(torvu::visit("ShiftHeld", from.controls.shift_held, writer));
  }
  return writer;
}

// A failed load is not rolled back. Fields are read in their saved order, those before the missing
// one have already been overwritten, and a caller that needs all or nothing must load into a spare
// game.
TEST(GameSaving, AnyNonZeroIsSomeIsPresentAndALoadStopsAtTheFirstMissingField) {
  Game from;
  fill_saved_fields(from);
  // The flag is 2, neither of the usual 0 and 1, and must still be read as present.
  torvu::Visitor writer = partial_record(from, 2);
  auto reader = torvu::Visitor::load_from_memory(writer.save_ascii_to_string());
  ASSERT_TRUE(reader);
  Game into;
  // This field and the next come after the missing one in the saved order. Their unusual values
  // show that the load stopped before reaching them.
  into.tallies.my_assists = 77;
  into.flashes.bomb_death_flash_timer = 9.0f;
  const torvu::VisitResult result = into.visit("Game", *reader);
  ASSERT_FALSE(result);
  // The error names the field at which the load stopped.
  EXPECT_NE(result.error().to_string().find("BombBeepElapsed"), std::string::npos)
      << result.error().to_string();
  // The four before it loaded, the rest kept.
  EXPECT_EQ(into.figures.pose_twist_log, from.figures.pose_twist_log);
  EXPECT_EQ(into.figures.pose_gun_log, from.figures.pose_gun_log);
  EXPECT_EQ(into.controls.last_refund_weapon_input, std::optional<u8>(5));
  EXPECT_TRUE(into.controls.shift_held);
  EXPECT_EQ(into.audio.bomb_beep_elapsed, 0.0f);
  EXPECT_EQ(into.tallies.my_assists, 77u);
  EXPECT_EQ(into.flashes.bomb_death_flash_timer, 9.0f);
}

TEST(GameSaving, AMissingRegionIsTheVisitorsError) {
  // Nothing is visited, so the text made from this writer has no `Game` region at all.
  torvu::Visitor writer;
  auto reader = torvu::Visitor::load_from_memory(writer.save_ascii_to_string());
  ASSERT_TRUE(reader);
  Game into;
  into.tallies.my_score = 3.0f;
  EXPECT_FALSE(into.visit("Game", *reader));
  EXPECT_EQ(into.tallies.my_score, 3.0f);
}

// ---- Reflection ---------------------------------------------------------------------------------

TEST(GameReflection, TheTypeAndItsEighteenFields) {
  Game game;
  const torvu::ReflectRef view = torvu::ReflectRef::of(game);
  EXPECT_EQ(view.type_name(), "client::game_struct::Game");
  EXPECT_EQ(view.assembly_name(), "client");
  EXPECT_EQ(view.doc(), "");
  EXPECT_TRUE(view.query_derived_types().empty());
  EXPECT_EQ(game.assembly_name(), "client");

  // The order counts, since the listing is compared with this table by index. The display names
  // are the field names with spaces and capitals.
  const std::vector<std::pair<std::string_view, std::string_view>> names = {
      {"pose_twist_log", "Pose Twist Log"},
      {"pose_gun_log", "Pose Gun Log"},
      {"last_refund_weapon_input", "Last Refund Weapon Input"},
      {"shift_held", "Shift Held"},
      {"bomb_beep_elapsed", "Bomb Beep Elapsed"},
      {"pickup_prompt_text", "Pickup Prompt Text"},
      {"weight_text", "Weight Text"},
      {"utility_count_text", "Utility Count Text"},
      {"voice_speakers_text", "Voice Speakers Text"},
      {"voice_speakers_panel", "Voice Speakers Panel"},
      {"my_assists", "My Assists"},
      {"my_flash_assists", "My Flash Assists"},
      {"my_team_flashes", "My Team Flashes"},
      {"my_enemies_flashed", "My Enemies Flashed"},
      {"my_score", "My Score"},
      {"bomb_death_flash_timer", "Bomb Death Flash Timer"},
      {"probe_sent_at", "Probe Sent At"},
      {"crosshair_visual_dirty", "Crosshair Visual Dirty"},
  };
  // The span handed to the callback is used only during the call, while the descriptor pointers
  // are kept and read afterwards. The descriptors must therefore outlive the listing.
  std::vector<const torvu::FieldDescriptor*> descriptors;
  view.fields_ref([&](std::span<const torvu::FieldRef> fields) {
    for (const torvu::FieldRef& f : fields) descriptors.push_back(f.descriptor);
  });
  // Stops the test on a mismatch, because the loop below indexes both lists by the same number.
  ASSERT_EQ(descriptors.size(), names.size());
  for (usize i = 0; i < names.size(); ++i) {
    const torvu::FieldDescriptor& d = *descriptors[i];
    EXPECT_EQ(d.name, names[i].first);
    EXPECT_EQ(d.display_name, names[i].second);
    EXPECT_EQ(d.tag, "");
    EXPECT_FALSE(d.minimum || d.maximum || d.step || d.precision) << d.name;
    EXPECT_FALSE(d.read_only || d.fixed_collection) << d.name;
    // Indexes into `names`: 2 is `last_refund_weapon_input`, and 11 to 14 run from
    // `my_flash_assists` to `my_score`. Inserting or moving a field shifts these numbers and those
    // of the text checks after the loop.
    const bool undocumented = i == 2 || (i >= 11 && i <= 14);
    EXPECT_EQ(d.doc.empty(), undocumented) << d.name;
    if (!undocumented) {
      // The documentation text keeps the space that follows the comment marker, so the exact
      // strings below begin with one as well.
      EXPECT_TRUE(d.doc.starts_with(' ')) << d.name;
    }
  }
  EXPECT_EQ(descriptors[6]->doc, " Carried-weight readout (\"6.3 kg  SPD 89%\"), above the speed text.");
  EXPECT_EQ(descriptors[7]->doc, " Per-type grenade counts (\"FL x2  SM x1\"), above the weapon name.");
  EXPECT_EQ(descriptors[5]->doc, " \"[E] pick up ...\" line while a ground gun is under the crosshair.");
  EXPECT_EQ(descriptors[15]->doc,
            " Seconds remaining on the bomb-death fire tint. Zero = overlay hidden. Set on PlayerDied with "
            "`KillType::Bomb` for the local player.");
  EXPECT_NE(descriptors[16]->doc.find("\"unreachable\" — `server_status`"), std::string_view::npos);

  // The write view lists the same descriptors.
  std::vector<const torvu::FieldDescriptor*> mut_descriptors;
  torvu::ReflectMut::of(game).fields_mut([&](std::span<torvu::FieldMut> fields) {
    for (const torvu::FieldMut& f : fields) mut_descriptors.push_back(f.descriptor);
  });
  // Compares pointers, so both views must hand out the very same descriptor objects in the same
  // order, not equal copies.
  EXPECT_EQ(mut_descriptors, descriptors);
}

TEST(GameReflection, FieldsByNameReadAndWriteTheState) {
  Game game;
  game.tallies.my_score = 2.5f;
  const torvu::ReflectMut view = torvu::ReflectMut::of(game);
  // Starts empty, so a lookup whose callback finds no field leaves it unequal to 2.5.
  std::optional<f32> read;
  view.field("my_score", [&](std::optional<torvu::ReflectRef> f) {
    if (f) torvu::downcast_ref<f32>(*f, [&](const f32* v) { read = *v; });
  });
  EXPECT_EQ(read, 2.5f);
  // Starts true, so it becomes false only if the callback ran and was given no field.
  bool found = true;
  view.field("console_log", [&](std::optional<torvu::ReflectRef> f) { found = f.has_value(); });
  EXPECT_FALSE(found);  // not a reflected field

  std::optional<u32> previous;
  // The callback receives the value that was replaced. Here the count goes from 0 to 7, and the 0
  // comes back in the box.
  view.set_field("my_assists", torvu::ReflectBox::make<u32>(7u), [&](torvu::SetFieldResult r) {
    // A failed assertion inside a lambda leaves only the lambda, so the checks after the call
    // still run.
    ASSERT_TRUE(r);
    torvu::downcast_ref<u32>(r->get(), [&](const u32* v) { previous = *v; });
  });
  EXPECT_EQ(game.tallies.my_assists, 7u);
  EXPECT_EQ(previous, 0u);
  view.field_mut("shift_held", [&](std::optional<torvu::ReflectMut> f) {
    ASSERT_TRUE(f);
    torvu::downcast_mut<bool>(*f, [](bool* v) { *v = true; });
  });
  EXPECT_TRUE(game.controls.shift_held);
  bool wrong_type = false;
  // The boxed type must match the field's type: a float offered to an unsigned count is refused
  // without conversion, and the 7 stays in place.
  view.set_field("my_assists", torvu::ReflectBox::make<f32>(1.0f),
                 [&](torvu::SetFieldResult r) { wrong_type = !r && r.error().is_wrong_value_type(); });
  EXPECT_TRUE(wrong_type);
  EXPECT_EQ(game.tallies.my_assists, 7u);
}

// The listing and the by-name access find each saved field where its row of the field table keeps
// it, in `Game` itself or in a sub-record, with the value stored there.
TEST(GameReflection, EverySavedFieldIsReachedAtItsRowsPlace) {
  Game game;
  fill_saved_fields(game);
  std::map<std::string_view, const void*> places;
// Each row of the included field table expands to one map entry, from the field's name to its
// address inside `game`. The name is stringized into a literal, so the `string_view` key stays
// valid. Columns after the name are swallowed by the variadic part.
#define VARLEN_GAME_FIELD(number, owner, name, ...) places[#name] = &game.VARLEN_GAME_PATH(owner, name);
#include "client/state/game_fields.inc"
#undef VARLEN_GAME_FIELD
  std::vector<std::string_view> listed;
  torvu::ReflectRef::of(std::as_const(game)).fields_ref([&](std::span<const torvu::FieldRef> fields) {
    for (const torvu::FieldRef& field : fields) {
      listed.push_back(field.name());
      // Comparing addresses shows that the view refers to the stored field itself and not to a
      // temporary. `at` throws for a listed name that has no row in the table.
      EXPECT_EQ(field.value.field_value_as_any_ref().ptr, places.at(field.name())) << field.name();
    }
  });
  // The loop catches names that are listed but unknown. The count is needed to catch rows that
  // were never listed.
  EXPECT_EQ(listed.size(), 18u);
  std::optional<WidgetHandle> weight;
  torvu::ReflectMut::of(game).field("weight_text", [&](std::optional<torvu::ReflectRef> f) {
    if (f) torvu::downcast_ref<WidgetHandle>(*f, [&](const WidgetHandle* v) { weight = *v; });
  });
  EXPECT_EQ(weight, WidgetHandle(3, 4));
}

TEST(GameReflection, SetReplacesTheWholeStateOnlyWithAGame) {
  Game game;
  game.tallies.my_score = 1.0f;
  game.console.console_log = {"before"};
  // Kept outside the numbered fields, and replaced with them all the same.
  game.frame_stats.frames_drawn = 7;
  game.roster.announced_joins = {{PlayerId(3), "before"}};
  const torvu::ReflectMut view = torvu::ReflectMut::of(game);

  // A value of another type is handed back in the error and not lost: the box still holds the 5,
  // and the game keeps its score.
  auto refused = view.set(torvu::ReflectBox::make<u32>(5u));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().type_id(), torvu::TypeId::of<u32>());
  torvu::downcast_ref<u32>(refused.error().get(), [](const u32* v) { EXPECT_EQ(*v, 5u); });
  EXPECT_EQ(game.tallies.my_score, 1.0f);

  auto replacement = std::make_unique<Game>();
  replacement->tallies.my_score = 2.0f;
  replacement->console.console_log = {"after"};
  replacement->frame_stats.frames_drawn = 9;
  replacement->roster.announced_joins = {{PlayerId(4), "after"}};
  // The replacement's ownership moves into the box. On success the result owns the former state,
  // so nothing is discarded unless the caller drops it.
  auto previous = view.set(torvu::ReflectBox(std::move(replacement)));
  ASSERT_TRUE(previous);
  EXPECT_EQ(game.tallies.my_score, 2.0f);
  EXPECT_EQ(game.console.console_log, std::vector<std::string>{"after"});
  EXPECT_EQ(game.frame_stats.frames_drawn, 9u);
  EXPECT_EQ(game.roster.announced_joins, (std::unordered_map<PlayerId, std::string>{{PlayerId(4), "after"}}));
  auto old = torvu::downcast<Game>(std::move(*previous));
  ASSERT_TRUE(old);
  // The former state comes back whole, including the log, the frame count and the roster, which
  // are not among the reflected fields.
  EXPECT_EQ((*old)->tallies.my_score, 1.0f);
  EXPECT_EQ((*old)->console.console_log, std::vector<std::string>{"before"});
  EXPECT_EQ((*old)->frame_stats.frames_drawn, 7u);
  EXPECT_EQ((*old)->roster.announced_joins,
            (std::unordered_map<PlayerId, std::string>{{PlayerId(3), "before"}}));
}

TEST(GameReflection, ACloneBoxIsACopyAndTheCollectionViewsAreEmpty) {
  Game game;
  // This tally is not one of the eighteen reflected fields, so finding it in the clone shows that
  // the whole game was copied and not just its reflected view.
  game.tallies.my_kills = 4;
  game.figures.pose_gun_log[game::PlayerId(2)] = 1.0f;
  const torvu::ReflectRef view = torvu::ReflectRef::of(game);
  auto clone = view.try_clone_box();
  ASSERT_TRUE(clone);
  auto copy = torvu::downcast<Game>(std::move(*clone));
  ASSERT_TRUE(copy);
  EXPECT_EQ((*copy)->tallies.my_kills, 4u);
  EXPECT_EQ((*copy)->figures.pose_gun_log, game.figures.pose_gun_log);
  // Counts the callbacks that were given no view. It reaches five only if all five queries below
  // called back, so a query that stays silent fails the test too.
  int empty_views = 0;
  view.as_array([&](auto v) { empty_views += !v.has_value(); });
  view.as_list([&](auto v) { empty_views += !v.has_value(); });
  view.as_hash_map([&](auto v) { empty_views += !v.has_value(); });
  view.as_inheritable_variable([&](auto v) { empty_views += !v.has_value(); });
  view.as_handle([&](auto v) { empty_views += !v.has_value(); });
  EXPECT_EQ(empty_views, 5);
  bool is_game = false;
  // Compares the address as well as the type: the view must lead to this very game, not to a copy
  // of it.
  view.as_any([&](torvu::AnyRef any) { is_game = any.downcast<Game>() == &game; });
  EXPECT_TRUE(is_game);
}

}  // namespace game_object_test
}  // namespace varlen::client::app_test
