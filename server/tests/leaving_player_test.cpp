// Players leaving a competitive match while the others play on: by going silent until they time
// out, or by saying goodbye. Whichever way, nothing of theirs stays behind for a later tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "game/tuning.hpp"
#include "game/weapon/defs.hpp"
#include "support/server_harness.hpp"

namespace varlen::server {
namespace {

using namespace testing;
using SM = proto::ServerMessage;
using CM = proto::ClientMessage;
using game::WeaponType;

constexpr int kTicksPerSecond = static_cast<int>(TICK_RATE);

struct Seat {
  std::unique_ptr<TestPeer> peer;
  game::PlayerId id;
  std::string client_id;
  u64 client_tick = 0;
  u32 throws = 0;
  bool silent = false;
  std::vector<SM::PlayerLeft> left;  // what it heard of players leaving
};

// A two-a-side competitive match with short phases, as a hosted match plays it.
void comp_config(ServerConfig& c) {
  c.casual = false;
  c.team_size = 2;
  c.warmup_secs = 15.0f;
  c.buy_secs = 1.0f;
  c.round_secs = 12.0f;
  c.round_end_secs = 1.0f;
  c.min_players_to_start = 2;
  c.per_round_money = 800;
}

class LeavingPlayerTest : public DataFolderSuite {
 protected:
  void SetUp() override {
    game::reset_tunables_to_defaults();
    h = std::make_unique<Harness>(*folder_, comp_config);
    seats.resize(4);
    for (usize i = 0; i < seats.size(); ++i) {
      Seat& s = seats[i];
      s.peer = std::make_unique<TestPeer>(h->port());
      s.client_id = client_id_of(static_cast<int>(i) + 1);
      s.id = join(*h, *s.peer, fmt::format("P{}", i), s.client_id);
    }
  }

  ServerCore& core() { return h->core(); }
  RoundState phase() { return core().match_record().phase; }
  bool alive(const Seat& s) {
    const auto* np = core().game_state.get_player(s.id);
    return np != nullptr && np->is_alive;
  }

  // Where a seat aims: at the first living enemy, else straight ahead.
  std::optional<glm::vec3> enemy_of(const Seat& s) {
    const auto* me = core().game_state.get_player(s.id);
    if (me == nullptr) return std::nullopt;
    for (const auto& [id, np] : core().game_state.players)
      if (np.team != me->team && np.team != game::Team::Spectator && np.is_alive) return np.position;
    return std::nullopt;
  }

  // One tick of play: every seat still talking runs back and forth, fires its pistol at an
  // enemy, buys, cooks and throws grenades, and readies up in warm-up; then the server ticks.
  void play_tick(int t) {
    for (Seat& s : seats) {
      if (s.silent) continue;
      proto::InputFrame f;
      f.client_tick = game::Tick(++s.client_tick);
      f.forward = (t / 96) % 2 == 0;
      f.backward = !f.forward;
      f.current_weapon = game::weapon_index(WeaponType::Pistol);
      const auto* me = core().game_state.get_player(s.id);
      const auto target = enemy_of(s);
      if (me != nullptr && target && me->is_alive) {
        const glm::vec3 eye = me->position + glm::vec3(0.0f, 1.7f, 0.0f);
        const glm::vec3 to = *target + glm::vec3(0.0f, 1.3f, 0.0f) - eye;
        if (glm::dot(to, to) > 1e-4f) {
          const glm::vec3 dir = glm::normalize(to);
          f.yaw = std::atan2(dir.x, dir.z);
          f.pitch = std::asin(std::clamp(-dir.y, -1.0f, 1.0f));
          if (t % 20 == 0) {
            proto::ShotRequest shot;
            shot.weapon_id = game::weapon_index(WeaponType::Pistol);
            shot.origin = me->position;
            shot.direction = dir;
            shot.shot_seed = static_cast<u32>(t);
            shot.rewind_to_server_tick = game::SecondsF64(static_cast<f64>(core().game_state.tick) - 8.0);
            f.shot = shot;
          }
        }
      }
      s.peer->send(CM::InputFrames{{f}, std::nullopt});
      switch (t % 96) {
        case 3: s.peer->send_reliable(CM::SetReady{true}); break;
        case 4: s.peer->send_reliable(CM::SetShortStartConsent{true}); break;
        case 5: s.peer->send_reliable(CM::BuyWeapon{game::weapon_index(WeaponType::HE), false}); break;
        case 6: s.peer->send_reliable(CM::BuyWeapon{game::weapon_index(WeaponType::Smoke), false}); break;
        case 10: s.peer->send_reliable(CM::StartCookGrenade{game::weapon_index(WeaponType::HE)}); break;
        case 60:
          s.peer->send_reliable(CM::ThrowGrenade{game::weapon_index(WeaponType::HE), 0.6f, ++s.throws, 0});
          break;
        case 70: s.peer->send_reliable(CM::StartCookGrenade{game::weapon_index(WeaponType::Smoke)}); break;
        default: break;
      }
    }
    h->step();
    for (Seat& s : seats) {
      if (s.silent) continue;
      s.peer->drain();
      for (const SM::PlayerLeft& m : s.peer->all<SM::PlayerLeft>()) s.left.push_back(m);
      s.peer->clear();
    }
  }

  // Plays until `done` holds, at most `seconds`; true when it held.
  bool play_until(const std::function<bool()>& done, int seconds) {
    for (int i = 0; i < seconds * kTicksPerSecond; ++i) {
      if (done()) return true;
      play_tick(tick_count++);
    }
    return done();
  }

  std::unique_ptr<Harness> h;
  std::vector<Seat> seats;
  int tick_count = 0;
};

enum class Moment : u8 { Warmup, BuyPhase, AliveInRound, DeadInRound };
enum class Way : u8 { TimesOut, Disconnects };

struct LeaveCase {
  const char* name;
  Moment moment;
  Way way;
};

class LeaveCases : public LeavingPlayerTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeaveCases, NothingOfTheLeaverOutlivesHimAndTheMatchPlaysOn) {
  const LeaveCase c = GetParam();
  Seat& leaver = seats[0];
  // The moment he leaves; the others keep fighting.
  const auto in_round = [&] { return phase() == RoundState::Playing; };
  switch (c.moment) {
    case Moment::Warmup:
      break;
    case Moment::BuyPhase:
      ASSERT_TRUE(play_until([&] { return phase() == RoundState::BuyPhase; }, 5));
      break;
    case Moment::AliveInRound:
      // Alive in the round, carrying what he bought, a grenade cooking in his hand.
      ASSERT_TRUE(play_until([&] { return in_round() && tick_count % 96 == 20 && alive(leaver); }, 20));
      break;
    case Moment::DeadInRound:
      ASSERT_TRUE(play_until(in_round, 20));
      core().kill_player(leaver.id, std::nullopt, proto::KillType{proto::KillType::KillZone{}});
      ASSERT_FALSE(alive(leaver));
      break;
  }
  if (c.way == Way::Disconnects) {
    leaver.peer->send_reliable(CM::Disconnect{});
    h->pass();
  }
  leaver.silent = true;
  ASSERT_TRUE(play_until([&] { return !core().clients.contains(leaver.id); }, 7));

  // Nothing keyed by the leaver is left in the core or in the match.
  const game::PlayerId gone = leaver.id;
  EXPECT_FALSE(core().players.contains(gone));
  EXPECT_EQ(core().game_state.get_player(gone), nullptr);
  EXPECT_EQ(core().characters->find(gone), nullptr) << "his body stays in the scene";
  EXPECT_FALSE(core().match->ordnance.active_cooks.contains(gone)) << "his cook keeps burning";
  EXPECT_NE(core().match->bomb.carrier, std::optional<game::PlayerId>(gone));
  EXPECT_FALSE(core().match->combat.assist_damage.contains(gone));
  // Either way he may come back to his money and score.
  EXPECT_TRUE(core().stashed_players.contains(leaver.client_id));
  const auto& accums = core().match->recorder.accums;
  if (const auto it = accums.find(leaver.client_id); it != accums.end()) {
    EXPECT_FALSE(it->second.present);
  }

  // The others hear why he left and play on through rounds with bodies, shots and grenades.
  const auto expected_reason = c.way == Way::TimesOut ? proto::LeaveReason::TimedOut : proto::LeaveReason::Disconnected;
  EXPECT_EQ(core().clients.size(), 3u);
  play_tick(tick_count++);
  for (const Seat& s : seats) {
    if (s.silent) continue;
    ASSERT_EQ(s.left.size(), 1u);
    EXPECT_EQ(s.left[0].player_id, gone);
    EXPECT_EQ(s.left[0].reason, expected_reason);
  }
  const u32 rounds_before = core().match_record().round_number;
  play_until([] { return false; }, 20);
  EXPECT_EQ(core().clients.size(), 3u);
  // Two against one: a started match goes on round after round; a warm-up waits for a fourth.
  if (c.moment != Moment::Warmup) {
    EXPECT_GT(core().match_record().round_number, rounds_before);
  }
  // Back with the same identity: admitted again even to a started competitive match.
  leaver.peer->drain();
  leaver.peer->clear();
  const game::PlayerId back = join(*h, *leaver.peer, "P0", leaver.client_id);
  EXPECT_TRUE(core().players.contains(back));
  EXPECT_EQ(core().clients.size(), 4u);
}

// A carrier who leaves drops the bomb where he stood, even for a player standing at the map's
// origin on the tick it falls: a body made before the scene's update has no world place yet.
TEST_F(LeavingPlayerTest, TheBombOfACarrierWhoLeavesLiesWhereHeStood) {
  const auto carrier_seat = [&]() -> Seat* {
    for (Seat& s : seats)
      if (core().match->bomb.carrier == std::optional<game::PlayerId>(s.id) && alive(s)) return &s;
    return nullptr;
  };
  ASSERT_TRUE(play_until([&] { return phase() == RoundState::Playing && carrier_seat() != nullptr; }, 20));
  Seat& leaver = *carrier_seat();
  Seat* other = nullptr;
  for (Seat& s : seats)
    if (&s != &leaver && alive(s)) other = &s;
  ASSERT_NE(other, nullptr);
  const glm::vec3 fell_at = core().game_state.get_player(leaver.id)->position;
  ASSERT_GT(std::hypot(fell_at.x, fell_at.z), 3.0f);
  core().game_state.get_player_mut(other->id)->position = glm::vec3(0.0f);
  core().players.at(other->id).state.position = game::WorldPos(glm::vec3(0.0f));

  leaver.peer->send_reliable(CM::Disconnect{});
  leaver.silent = true;
  h->pass();
  h->step();
  ASSERT_FALSE(core().clients.contains(leaver.id));
  EXPECT_EQ(core().match->bomb.carrier, std::nullopt);
  ASSERT_TRUE(core().match->bomb.thrown_bomb);
  const auto pose = core().match->services.body_pose(core().match->bomb.thrown_bomb->body);
  ASSERT_TRUE(pose);
  EXPECT_LT(std::hypot(pose->position.x - fell_at.x, pose->position.z - fell_at.z), 0.5f);
}

// When a team empties, the match waits in warm-up until everybody accepts the teams again, so
// everybody is told he is no longer ready, also those whose ready flag a re-match dropped
// without a word: a client that still thinks himself ready never accepts again.
TEST_F(LeavingPlayerTest, AnEmptiedTeamSendsEverybodyBackToAcceptTheTeams) {
  ASSERT_TRUE(play_until([&] { return phase() == RoundState::Playing; }, 20));
  core().match->record().ready.clear();  // as a re-match leaves it
  const game::Team leaving = core().game_state.get_player(seats[0].id)->team;
  std::vector<Seat*> staying;
  for (Seat& s : seats) {
    s.peer->drain();
    s.peer->clear();
    if (core().game_state.get_player(s.id)->team == leaving) {
      s.peer->send_reliable(CM::Disconnect{});
      s.silent = true;
    } else {
      staying.push_back(&s);
    }
  }
  h->pass();
  h->step(2);
  ASSERT_EQ(phase(), RoundState::Warmup);
  for (Seat* s : staying) {
    s->peer->drain();
    const auto told = s->peer->all<SM::ReadyChanged>();
    for (Seat* t : staying)
      EXPECT_NE(std::ranges::find(told, SM::ReadyChanged{t->id, false}), told.end())
          << "player " << t->id.value << " is not told to accept again";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Leaving, LeaveCases,
    ::testing::Values(LeaveCase{"TimesOutInWarmup", Moment::Warmup, Way::TimesOut},
                      LeaveCase{"TimesOutInBuyPhase", Moment::BuyPhase, Way::TimesOut},
                      LeaveCase{"TimesOutAliveInRound", Moment::AliveInRound, Way::TimesOut},
                      LeaveCase{"TimesOutDeadInRound", Moment::DeadInRound, Way::TimesOut},
                      LeaveCase{"DisconnectsInWarmup", Moment::Warmup, Way::Disconnects},
                      LeaveCase{"DisconnectsAliveInRound", Moment::AliveInRound, Way::Disconnects},
                      LeaveCase{"DisconnectsDeadInRound", Moment::DeadInRound, Way::Disconnects}),
    [](const ::testing::TestParamInfo<LeaveCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace varlen::server
