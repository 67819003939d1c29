// The frame pass's effect stages on a loaded generated map: the round reset, glass breaks, the
// local and remote shots with their sounds, and impacts with their decals and blood.
#include <cmath>
#include <limits>
#include <regex>
#include <type_traits>

#include "client/app/game_effects_frame.hpp"
#include "client/app/game_tick_stages.hpp"
#include "client/audio/audio_gains.hpp"
#include "client/audio/sound_class.hpp"
#include "client/fx/char_patch.hpp"
#include "client/fx/game/detonations.hpp"
#include "client/fx/game/frame_effects.hpp"
#include "client/fx/game/shot_launch.hpp"
#include "client/tick/game/frame_pass.hpp"
#include "game/character/character_manager.hpp"
#include "game/glass.hpp"
#include "game/grenade.hpp"
#include "game/scene_util.hpp"
#include "game/tuning.hpp"
#include "game/weapon/spread.hpp"
#include "net/game/snapshot_support.hpp"
#include "tick/game/tick_support.hpp"
#include "torvu-impl/physics/cast.hpp"
#include "torvu-impl/physics/collider/collider.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/pivot.hpp"
#include "torvu-impl/scene/sound/sound.hpp"

namespace varlen::client::tick_test {
namespace shot_effects_frame_test {

constexpr f32 kNaN = std::numeric_limits<f32>::quiet_NaN();
constexpr f32 kDt = 1.0f / 60.0f;

// The generated sounds the effects play, beside the generated maps.
void add_sounds() {
  static const bool added = [] {
    std::filesystem::copy(VARLEN_LOUDNESS_DATA "/sounds", generated_data() / "data" / "sounds",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing);
    return true;
  }();
  (void)added;
}

struct EffectsGame : TickGame {
  explicit EffectsGame(const std::string& map = kDeterministic) : TickGame(false) {
    add_sounds();
    load_map(map);
  }
  const torvu::ResourceManager& resources() { return e.engine.resource_manager; }
  bool lives(NodeHandle h) { return h.is_some() && graph().try_get_node(h).has_value(); }
  usize named(std::string_view prefix) {
    usize n = 0;
    for (const auto& node : graph().pool())
      if (node.base().name().as_str().starts_with(prefix)) ++n;
    return n;
  }
  void set_listener(glm::vec3 p) { graph().sound_context.native().state()->listener.position = p; }
  // The sound nodes under the root not in `before`.
  std::vector<const torvu::Sound*> new_sounds(const std::vector<NodeHandle>& before) {
    std::vector<const torvu::Sound*> out;
    for (NodeHandle h : graph().node(graph().root()).base().children())
      if (const auto* sound = graph().try_get_as<torvu::Sound>(h); sound && std::ranges::find(before, h) == before.end())
        out.push_back(sound);
    return out;
  }
  std::vector<NodeHandle> root_children() {
    const auto children = graph().node(graph().root()).base().children();
    return {children.begin(), children.end()};
  }
  // The first ground below `p`, found as the scorch finds it.
  glm::vec3 ground_below(glm::vec3 p) {
    const auto hit = nearest_ray_hit(graph(), p, glm::vec3(0.0f, -1.0f, 0.0f), 50.0f);
    EXPECT_TRUE(hit.has_value());
    return hit ? hit->position : p;
  }
};

// A round's reset as the frame order runs it: the transient visuals and, beside them, the
// grenades in flight and the guns on the ground.
void reset_round(EffectsGame& t) {
  reset_round_visuals(t.game.effects, t.game.map_scene.glass_registry, t.scene().graph);
  clear_grenades(t.game.grenade, t.scene().graph);
  clear_ground_guns(t.game.ground, t.scene().graph);
}

TEST(GlassFrame, BreaksShatterOncePerRoundAndTheResetMendsThePane) {
  EffectsGame t;
  ASSERT_FALSE(t.game.map_scene.glass_registry.panes.empty());
  const game::GlassPane pane = t.game.map_scene.glass_registry.panes.front();
  t.game.effects.pending_glass_breaks = {{{0.05f, 0.02f}, {0.0f, 0.0f, -4.0f}, 12u, pane.id},
                                 {{0.0f, 0.0f}, {}, 99u, pane.id},  // the same pane in the same frame
                                 {{0.0f, 0.0f}, {}, 5u, 999}};      // no such pane
  update_glass(t.game, t.scene(), t.resources(), kDt);
  const usize shards = t.game.effects.glass_shards.size();
  EXPECT_GT(shards, 0u);
  EXPECT_EQ(t.named(fmt::format("GlassShard_{}_", pane.id)), shards);
  EXPECT_FALSE(t.game.map_scene.glass_registry.panes.front().alive);
  EXPECT_FALSE(t.graph()[pane.mesh_handle].base().visibility());
  EXPECT_FALSE(t.lives(pane.collider_handle));
  EXPECT_TRUE(t.game.effects.pending_glass_breaks.empty());
  const auto lines = t.log.messages(Level::Info, "client::glass");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines.front(), fmt::format("GLASS: pane_id={} shattered → {} shards (impact_local_xy=[0.05,0.02], seed=12)",
                                       pane.id, shards));
  // A later frame's break of the pane, and of the unknown id, make nothing.
  t.game.effects.pending_glass_breaks = {{{0.0f, 0.0f}, {}, 3u, pane.id}, {{0.0f, 0.0f}, {}, 5u, 999}};
  update_glass(t.game, t.scene(), t.resources(), kDt);
  EXPECT_EQ(t.game.effects.glass_shards.size(), shards);

  // The round reset: shards gone, the pane shown with a new collider; a break of the same update
  // is dropped.
  t.game.effects.pending_clear_round_visuals = true;
  t.game.effects.pending_glass_breaks = {{{0.0f, 0.0f}, {}, 3u, pane.id}};
  reset_round(t);
  update_glass(t.game, t.scene(), t.resources(), kDt);
  EXPECT_TRUE(t.game.effects.glass_shards.empty());
  EXPECT_EQ(t.named("GlassShard_"), 0u);
  const game::GlassPane& mended = t.game.map_scene.glass_registry.panes.front();
  EXPECT_TRUE(mended.alive);
  EXPECT_TRUE(t.graph()[mended.mesh_handle].base().visibility());
  EXPECT_TRUE(t.lives(mended.collider_handle));
  EXPECT_FALSE(t.game.effects.pending_clear_round_visuals);
  // A collider still there is kept.
  const NodeHandle kept = mended.collider_handle;
  t.game.effects.pending_clear_round_visuals = true;
  reset_round(t);
  EXPECT_EQ(t.game.map_scene.glass_registry.panes.front().collider_handle, kept);
}

TEST(GlassFrame, ANonFiniteBreakShattersFromThePaneCentre) {
  EffectsGame t;
  ASSERT_FALSE(t.game.map_scene.glass_registry.panes.empty());
  const u16 id = t.game.map_scene.glass_registry.panes.front().id;
  t.game.effects.pending_glass_breaks = {{{kNaN, 0.1f}, {kNaN, kNaN, 1.0f}, 8u, id}};
  update_glass(t.game, t.scene(), t.resources(), kDt);
  ASSERT_FALSE(t.game.effects.glass_shards.empty());
  for (const GlassShard& s : t.game.effects.glass_shards) {
    const glm::vec3 p = t.graph()[s.body].base().local_transform().position().get();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  }
  for (int i = 0; i < 10; ++i) t.scene().update(glm::vec2(1.0f), kDt, {});
  for (const GlassShard& s : t.game.effects.glass_shards) {
    const glm::vec3 p(t.graph()[s.body].base().global_transform()[3]);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  }
}

TEST(RoundReset, EmptiesEveryListSkippingNodesAlreadyGone) {
  EffectsGame t;
  t.game.effects.pending_tracers.emplace_back(glm::vec3(0.0f, 2.0f, 0.0f), glm::vec3(0.0f, 2.0f, 30.0f), 900.0f, WeaponType::Rifle);
  t.game.effects.pending_tracers.emplace_back(glm::vec3(0.0f, 2.0f, 0.0f), glm::vec3(0.0f, 2.0f, 20.0f), 900.0f, WeaponType::Rifle);
  launch_queued_tracers(t.game.effects, t.scene());
  t.game.effects.pending_impact_particles.emplace_back(glm::vec3(0.0f, 0.0f, 5.0f), 0.0f, game::SurfaceMaterial::Wood,
                                               glm::vec3(0.0f, 1.0f, 0.0f));
  launch_queued_impacts(t.game.effects, t.game.fx_sounds, impact_launch(t.game), t.scene());
  ASSERT_EQ(t.game.effects.bullet_tracers.size(), 2u);
  const NodeHandle kept = t.game.effects.bullet_tracers[1].node;
  t.graph().remove_node(t.game.effects.bullet_tracers[0].node);  // its own ageing took it already
  t.game.effects.pending_clear_round_visuals = true;
  reset_round(t);
  EXPECT_TRUE(t.game.effects.bullet_tracers.empty());
  EXPECT_TRUE(t.game.effects.bullet_holes.empty());
  EXPECT_TRUE(t.game.effects.impact_clusters.empty());
  EXPECT_FALSE(t.lives(kept));
  EXPECT_EQ(t.named("BulletHole"), 0u);
  EXPECT_FALSE(t.game.effects.pending_clear_round_visuals);
}

// A row of the effects record set away from its start value: one element more, a pending
// resource of its own, or a flag raised.
template <class T>
void fill(T& value) {
  if constexpr (std::is_same_v<T, bool>)
    value = true;
  else if constexpr (requires { value.emplace_back(); })
    value.emplace_back();
  else if constexpr (requires { value.insert(typename T::value_type{7}); })
    value.insert(typename T::value_type{7});
  else if constexpr (requires { value->untyped; })
    value = typename T::value_type(
        torvu::UntypedResource::new_pending(torvu::Uuid::new_v4(), torvu::ResourceKind::External));
  else if constexpr (requires { value.emplace(); })
    value.emplace();
  else
    value = T(torvu::UntypedResource::new_pending(torvu::Uuid::new_v4(), torvu::ResourceKind::External));
}

template <class T>
bool at_start(const T& value) {
  if constexpr (std::is_same_v<T, bool>)
    return !value;
  else if constexpr (requires { value.empty(); })
    return value.empty();
  else
    return !value.has_value();
}

template <bool Owned, class T>
void fill_if(T& value) {
  if constexpr (Owned) fill(value);
}

template <bool Owned, bool Kept, class T>
void expect_reset(const T& value, const T& filled, std::string_view name) {
  if constexpr (Owned && Kept) {
    EXPECT_TRUE(value == filled) << name << " is kept";
  } else if constexpr (Owned) {
    EXPECT_TRUE(at_start(value)) << name << " starts afresh";
  }
}

constexpr bool kept_by_the_reset(std::string_view name) {
  return name == "vfx_emission_tex" || name == "blast_indicator_shader" || name == "blast_indicator_surface";
}

// The round reset starts every row of the effects afresh, the queued ones too, taking the nodes
// of every live effect (the blast shells with them) out of the scene; only the loaded texture,
// shader and surface stay.
TEST(RoundReset, EveryRowOfTheEffectsStartsAfreshButTheLoadedOnes) {
  EffectsGame t;
  spawn_bomb_explosion_effects(t.game.effects, t.scene().graph, {1.0f, 0.0f, 2.0f});
  ASSERT_EQ(t.game.effects.blast_indicators.size(), 1u);
  const NodeHandle blast = t.game.effects.blast_indicators[0].node;
  const NodeHandle cloud = t.game.effects.smoke_clouds.at(0).nodes.at(0);
  ASSERT_TRUE(t.lives(blast));
  ASSERT_TRUE(t.lives(cloud));
#define VARLEN_GAME_FIELD(number, owner, name, ...) \
  fill_if<std::string_view(#owner) == "effects">(t.game.VARLEN_GAME_PATH(owner, name));
#include "client/state/game_fields.inc"
#undef VARLEN_GAME_FIELD
  const Game filled(t.game);
  t.game.effects.pending_clear_round_visuals = true;
  reset_round(t);
#define VARLEN_GAME_FIELD(number, owner, name, ...)                                             \
  expect_reset<std::string_view(#owner) == "effects", kept_by_the_reset(#name)>(               \
      t.game.VARLEN_GAME_PATH(owner, name), filled.VARLEN_GAME_PATH(owner, name), #name);
#include "client/state/game_fields.inc"
#undef VARLEN_GAME_FIELD
  EXPECT_FALSE(t.lives(blast)) << "the blast shell's node";
  EXPECT_FALSE(t.lives(cloud)) << "the explosion's smoke";
}

// A row of the ground weapons set away from its start value.
template <bool Owned, class T>
void fill_ground_if(T& value) {
  if constexpr (!Owned) {
  } else if constexpr (std::is_same_v<T, GroundGunRefusals>) {
    value.refused_ids.push_back(7);
    value.failed_kinds = 1;
  } else {
    fill(value);
  }
}

template <bool Owned, class T>
void expect_ground_reset(const T& value, std::string_view name) {
  if constexpr (!Owned) {
  } else if constexpr (std::is_same_v<T, GroundGunRefusals>) {
    EXPECT_TRUE(value.refused_ids.empty() && value.failed_kinds == 0) << name << " starts afresh";
  } else {
    EXPECT_TRUE(at_start(value)) << name << " starts afresh";
  }
}

// The round reset starts every row of the ground weapons afresh (the slot waiting to be drawn
// after a pick-up or drop and the refusals with the guns), taking the guns' models out of the
// scene.
TEST(RoundReset, EveryRowOfTheGroundWeaponsStartsAfreshAndTheirModelsGo) {
  EffectsGame t;
#define VARLEN_GAME_FIELD(number, owner, name, ...) \
  fill_ground_if<std::string_view(#owner) == "ground">(t.game.VARLEN_GAME_PATH(owner, name));
#include "client/state/game_fields.inc"
#undef VARLEN_GAME_FIELD
  const NodeHandle model = torvu::PivotBuilder(torvu::BaseBuilder().with_name("GroundGunModel")).build(t.graph());
  t.game.ground.ground_guns.at(0).handle = model;
  ASSERT_TRUE(t.lives(model));
  t.game.effects.pending_clear_round_visuals = true;
  reset_round(t);
#define VARLEN_GAME_FIELD(number, owner, name, ...) \
  expect_ground_reset<std::string_view(#owner) == "ground">(t.game.VARLEN_GAME_PATH(owner, name), #name);
#include "client/state/game_fields.inc"
#undef VARLEN_GAME_FIELD
  EXPECT_FALSE(t.lives(model)) << "the ground gun's model";
}

TEST(ShotFrame, LocalShotsOfOneFrameLeaveOneFlashAndTwoTracersAndCases) {
  EffectsGame t;
  const glm::vec3 muzzle(0.0f, 2.0f, 0.0f), d(0.0f, 0.0f, 1.0f);
  for (int i = 0; i < 2; ++i) {
    t.game.effects.pending_muzzle_flash = MuzzleFlashRequest{muzzle, d, FlashParams{1.0f, 1.0f, 0.03f}};
    t.game.effects.pending_tracers.emplace_back(muzzle, muzzle + d * 100.0f, 900.0f, WeaponType::Rifle);
    t.game.effects.pending_shells.emplace_back(muzzle, d, glm::vec3(1.0f, 0.0f, 0.0f), WeaponType::Rifle, 3u + i);
  }
  t.game.effects.pending_tracers.emplace_back(muzzle, muzzle + d * 4.0f, 900.0f, WeaponType::Rifle);
  update_shot_effects(t.game, t.scene(), t.resources(), kDt);
  EXPECT_EQ(t.game.effects.muzzle_flashes.size(), 1u);
  EXPECT_EQ(t.game.effects.shells.size(), 2u);
  ASSERT_EQ(t.game.effects.bullet_tracers.size(), 3u);
  EXPECT_EQ(t.game.effects.bullet_tracers[0].start, muzzle + d * 5.0f);
  EXPECT_EQ(t.game.effects.bullet_tracers[2].start, muzzle + d * 2.0f);
  EXPECT_FLOAT_EQ(t.game.effects.bullet_tracers[2].duration, 0.04f);
  EXPECT_FALSE(t.game.effects.pending_muzzle_flash);
  // A flash of 0.03 s is gone after two frames.
  update_shot_effects(t.game, t.scene(), t.resources(), kDt);
  update_shot_effects(t.game, t.scene(), t.resources(), kDt);
  EXPECT_TRUE(t.game.effects.muzzle_flashes.empty());
}

TEST(ShotFrame, RemoteShotgunBlastDressesEveryPellet) {
  EffectsGame t;
  const glm::vec3 origin = t.game.player.state.position.vec() + glm::vec3(0.0f, 1.7f, 0.0f);
  const glm::vec3 d = glm::normalize(glm::vec3(0.3f, -0.4f, 1.0f));
  const usize n = game::shotgun_pellet_count();
  t.game.remote_events.pending_remote_shots.emplace_back(PlayerId{7}, u8{4}, 77u, 0.0f, origin, d, u8{0});
  update_remote_shots_and_impacts(t.game, t.scene(), t.resources(), kDt);
  EXPECT_EQ(t.game.effects.muzzle_flashes.size(), 1u);
  EXPECT_EQ(t.game.effects.shells.size(), 1u);
  EXPECT_EQ(t.game.effects.bullet_tracers.size(), (n + 1) / 2);
  EXPECT_TRUE(t.game.effects.pending_impact_particles.empty());  // drained in the same stage
  EXPECT_EQ(t.game.effects.bullet_holes.size() * 1, t.game.effects.impact_clusters.size());
  EXPECT_EQ(t.game.fx_sounds.scheduled.size() >= t.game.effects.bullet_holes.size(), true);
}

TEST(ShotFrame, UnknownAndNonFiniteRemoteShots) {
  EffectsGame t;
  const glm::vec3 origin(0.0f, 3.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
  t.game.remote_events.pending_remote_shots.emplace_back(PlayerId{7}, u8{200}, 1u, 0.0f, origin, up, u8{0});
  update_remote_shots_and_impacts(t.game, t.scene(), t.resources(), kDt);
  EXPECT_EQ(t.log.messages(Level::Warn, "client::game_remote_shots"),
            std::vector<std::string>{"WeaponFired: unrecognized weapon_id=200"});
  EXPECT_EQ(t.game.effects.muzzle_flashes.size(), 1u);
  EXPECT_FLOAT_EQ(t.game.effects.muzzle_flashes.front().duration, 0.033f);
  EXPECT_TRUE(t.game.effects.shells.empty());
  ASSERT_EQ(t.game.effects.bullet_tracers.size(), 1u);  // the sky: a 100 m streak, no impact
  EXPECT_EQ(t.game.effects.bullet_tracers.front().end, origin + up * 100.0f);
  EXPECT_TRUE(t.game.effects.bullet_holes.empty());

  // Non-finite shots draw and schedule nothing; one warning a second.
  const usize queued = t.game.fx_sounds.scheduled.size();
  for (int i = 0; i < 3; ++i)
    t.game.remote_events.pending_remote_shots.emplace_back(PlayerId{8}, u8{5}, 1u, 0.0f, glm::vec3(kNaN, 0.0f, 0.0f), up, u8{0});
  t.game.remote_events.pending_remote_shots.emplace_back(PlayerId{8}, u8{5}, 1u, 0.0f, origin, glm::vec3(0.0f, kNaN, 1.0f), u8{0});
  update_remote_shots_and_impacts(t.game, t.scene(), t.resources(), kDt);
  EXPECT_EQ(t.game.effects.muzzle_flashes.size(), 1u);
  EXPECT_EQ(t.game.effects.bullet_tracers.size(), 1u);
  EXPECT_EQ(t.game.fx_sounds.scheduled.size(), queued);
  EXPECT_EQ(t.log.messages(Level::Warn, "client::game_remote_shots").size(), 2u);
  EXPECT_EQ(t.log.messages(Level::Warn, "client::game_remote_shots").back(),
            "WeaponFired: non-finite shot from shooter 8");
}

// The spectator following a shooter sees the shot kick the first-person model of the hand it
// left; a shot of anyone else, or one the frame refuses, kicks neither model.
TEST(ShotFrame, AFollowedShootersShotKicksTheHandItLeft) {
  struct Case {
    const char* name;
    u32 shooter;
    u8 hand;
    glm::vec3 direction;
    bool main_kicked, offhand_kicked;
  };
  const glm::vec3 forward(0.0f, 0.0f, 1.0f), broken(0.0f, kNaN, 1.0f);
  for (const Case& c : {Case{"main hand", 7, 0, forward, true, false}, Case{"off hand", 7, 1, forward, false, true},
                        Case{"another player", 8, 0, forward, false, false},
                        Case{"non-finite", 7, 0, broken, false, false}}) {
    SCOPED_TRACE(c.name);
    EffectsGame t;
    t.game.spectating.spectator_mode = SpectatorMode::FollowPlayer;
    t.game.spectating.spectated_player_id = PlayerId{7};
    const glm::vec3 origin(0.0f, 3.0f, 0.0f);
    t.game.remote_events.pending_remote_shots.emplace_back(PlayerId{c.shooter}, u8{5}, 1u, 0.0f, origin, c.direction, c.hand);
    update_remote_shots_and_impacts(t.game, t.scene(), t.resources(), kDt);
    EXPECT_EQ(t.game.arms.viewmodel.recoil_progress, c.main_kicked ? 1.0f : 0.0f);
    EXPECT_EQ(t.game.arms.offhand_viewmodel.recoil_progress, c.offhand_kicked ? 1.0f : 0.0f);
    EXPECT_FALSE(t.game.arms.viewmodel.slash_active);
  }
}

// A rifle round passing 0.9 m from the listener 30 m down its path cracks; the line says so in
// fixed decimals (a general format would print "miss=0.9m t*=3e+01m").
TEST(ShotFrame, ARoundPastTheListenerLogsItsCrackInFixedDecimals) {
  EffectsGame t;
  t.set_listener(glm::vec3(30.0f, 40.0f, 0.9f));
  t.game.remote_events.pending_remote_shots.emplace_back(PlayerId{7}, u8{5}, 1u, 0.0f, glm::vec3(0.0f, 40.0f, 0.0f),
                                           glm::vec3(1.0f, 0.0f, 0.0f), u8{0});
  update_remote_shots_and_impacts(t.game, t.scene(), t.resources(), kDt);
  const std::vector<std::string> lines = t.log.messages(Level::Info, "client::game_remote_shots");
  const auto crack = std::ranges::find_if(lines, [](const std::string& l) { return l.starts_with("[FLYBY] CRACK"); });
  ASSERT_NE(crack, lines.end()) << ::testing::PrintToString(lines);
  EXPECT_TRUE(std::regex_match(*crack, std::regex(R"(\[FLYBY\] CRACK shooter=7 miss=0\.90m t\*=30\.0m delay=[0-9]\.[0-9]{3}s)")))
      << *crack;
}

// A burst past the listener cracks with every round: one line a second, the next counting them.
TEST(ShotFrame, ABurstPastTheListenerLogsOneCrackASecond) {
  EffectsGame t;
  t.set_listener(glm::vec3(30.0f, 40.0f, 0.9f));
  const auto burst = [&](int rounds) {
    for (int i = 0; i < rounds; ++i)
      t.game.remote_events.pending_remote_shots.emplace_back(PlayerId{7}, u8{5}, 1u, 0.0f, glm::vec3(0.0f, 40.0f, 0.0f),
                                                      glm::vec3(1.0f, 0.0f, 0.0f), u8{0});
    update_remote_shots_and_impacts(t.game, t.scene(), t.resources(), kDt);
  };
  const auto cracks = [&] {
    std::vector<std::string> out;
    for (const std::string& l : t.log.messages(Level::Info, "client::game_remote_shots"))
      if (l.starts_with("[FLYBY] CRACK")) out.push_back(l);
    return out;
  };
  burst(10);
  EXPECT_EQ(cracks().size(), 1u);
  t.clock.advance(std::chrono::seconds(1));
  burst(1);
  const std::vector<std::string> later = cracks();
  ASSERT_EQ(later.size(), 2u);
  EXPECT_TRUE(later[1].ends_with("s (9 more held back)")) << later[1];
}

TEST(ShotFrame, ImpactsBurstLeaveDecalsAndAreHeardAfterTheirFlight) {
  EffectsGame t;
  t.set_listener(glm::vec3(0.0f));
  const Instant now = *t.clock.now;
  t.game.effects.pending_impact_particles.emplace_back(glm::vec3(0.0f, 0.0f, 80.0f), 80.0f / 500.0f,
                                               game::SurfaceMaterial::Tile, glm::vec3(0.0f));
  t.game.effects.pending_impact_particles.emplace_back(glm::vec3(1.0f, 0.0f, 1.0f), 0.0f, game::SurfaceMaterial::Tile,
                                               glm::vec3(0.0f, 0.0f, 2.0f));
  t.game.effects.pending_impact_particles.emplace_back(glm::vec3(kNaN, 0.0f, 1.0f), 0.0f, game::SurfaceMaterial::Tile,
                                               glm::vec3(0.0f, 1.0f, 0.0f));
  t.game.effects.pending_blood_vfx.emplace_back(glm::vec3(0.0f, 1.5f, 3.0f), glm::vec3(0.0f, 0.0f, 1.0f), true);
  launch_queued_impacts(t.game.effects, t.game.fx_sounds, impact_launch(t.game), t.scene());
  launch_queued_blood(t.game.effects, impact_launch(t.game), t.scene());
  ASSERT_EQ(t.game.effects.bullet_holes.size(), 2u);  // the non-finite one is skipped
  EXPECT_EQ(t.game.effects.impact_clusters.size(), 4u);
  EXPECT_EQ(t.game.effects.impact_clusters[2].chips.size(), 14u);
  EXPECT_EQ(t.game.effects.impact_clusters[3].chips.size(), 18u);
  // A zero normal lays the decal flat.
  const torvu::Transform& flat = t.graph()[t.game.effects.bullet_holes[0].handle].base().local_transform();
  EXPECT_NEAR(flat.position().get().y, 0.008f, 1e-6f);
  const auto& asked = t.game.fx_sounds.scheduled;
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_NEAR(std::chrono::duration<f64>(asked[0].sound.play_at - now).count(), 0.16 + 80.0 / 343.0, 1e-4);
  EXPECT_EQ(asked[0].sound.tag, "surface_impact");
  ASSERT_TRUE(asked[0].pick);
  EXPECT_EQ(std::get<SurfaceImpactPick>(*asked[0].pick).material, game::SurfaceMaterial::Tile);
  // The sound pass picks the files: Tile has two, and two impacts in a row play both.
  t.game.update_sfx(t.scene(), t.resources(), kDt);
  const auto& queue = t.game.sound_schedule.scheduled_audio.queue;
  ASSERT_EQ(queue.size(), 2u);
  EXPECT_EQ(queue[0].tag, "surface_impact");
  EXPECT_NE(queue[0].buffer, queue[1].buffer);
}

TEST(ShotFrame, CasesThatLandAreHeardOwnOnesAtHalfGainAndOthersGoSilently) {
  EffectsGame t;
  const glm::vec3 ground = t.ground_below(t.game.player.state.position.vec() + glm::vec3(0.0f, 1.0f, 0.0f));
  t.set_listener(ground + glm::vec3(0.0f, 1.0f, 0.0f));
  const auto shell = [](glm::vec3 p, glm::vec3 v, bool local) {
    Shell s;
    s.position = p;
    s.velocity = v;
    s.weapon_type = WeaponType::Rifle;
    s.is_local = local;
    return s;
  };
  // Two cases of one gun a hand above the ground, the player's own and another's, and one thrown
  // up from high above, which never meets a collider within its second.
  t.game.effects.shells = {shell(ground + glm::vec3(0.0f, 0.15f, 0.0f), {}, true),
                   shell(ground + glm::vec3(0.3f, 0.15f, 0.0f), {}, false),
                   shell(ground + glm::vec3(0.0f, 40.0f, 0.0f), {0.0f, 6.0f, 0.0f}, false)};
  const std::vector<NodeHandle> before = t.root_children();
  for (int frame = 0; frame < 70; ++frame) update_shot_effects(t.game, t.scene(), t.resources(), kDt);
  EXPECT_TRUE(t.game.effects.shells.empty());  // all gone after their second
  const auto sounds = t.new_sounds(before);
  ASSERT_EQ(sounds.size(), 2u);
  // Two landings of one gun play two different files of its bank.
  const auto file = [&](int n) {
    return t.resources().request<torvu::sound::SoundBuffer>(fmt::format("data/sounds/weapons/shell_rifle_{}.ogg", n));
  };
  int files[2] = {0, 0};
  for (int i = 0; i < 2; ++i)
    for (int n = 1; n <= 5; ++n)
      if (sounds[i]->buffer.get().value() == file(n)) files[i] = n;
  ASSERT_NE(files[0], 0);
  ASSERT_NE(files[1], 0);
  EXPECT_NE(files[0], files[1]);
  for (int i = 0; i < 2; ++i) {
    const f32 own = i == 0 ? 0.5f : 1.0f;
    const f32 gain = audio_gain(fmt::format("shell_rifle_{}", files[i])) * 0.251f * own;
    EXPECT_FLOAT_EQ(sounds[i]->gain.get(), class_mixed_gain(SoundClass::SurfaceImpact, gain)) << "case " << i;
  }
}

TEST(ShotFrame, AScorchOnTheMapFadesFromBirthAndShrinksInItsLastSixSeconds) {
  EffectsGame t;
  const glm::vec3 above = t.game.player.state.position.vec() + glm::vec3(0.0f, 1.0f, 0.0f);
  auto patch = spawn_char_patch_below(t.graph(), above, 2.0f, torvu::Color::from_rgba(10, 10, 10, 200));
  ASSERT_TRUE(patch.has_value());
  const NodeHandle node = patch->handle;
  t.game.effects.char_patches.push_back(std::move(*patch));
  const auto scale = [&] { return t.graph()[node].base().local_transform().scale().get(); };
  const auto alpha = [&] {
    return t.game.effects.char_patches.front().material.data_ref()->property("diffuseColor")->as<torvu::Color>()->a;
  };
  struct Step {
    f32 dt, x, y;
    int a;
  };
  // Ages 15 s, 24 s and 27 s: half, a fifth and a tenth of its alpha; full size until 24 s.
  for (const Step& step : {Step{15.0f, 2.0f, 0.001f, 100}, Step{9.0f, 2.0f, 0.001f, 40}, Step{3.0f, 1.0f, 0.001f, 20}}) {
    update_shot_effects(t.game, t.scene(), t.resources(), step.dt);
    ASSERT_EQ(t.game.effects.char_patches.size(), 1u);
    EXPECT_NEAR(scale().x, step.x, 1e-4f);
    EXPECT_NEAR(scale().z, step.x, 1e-4f);
    EXPECT_EQ(scale().y, step.y);
    EXPECT_EQ(alpha(), step.a);
  }
  update_shot_effects(t.game, t.scene(), t.resources(), 3.0f);
  EXPECT_TRUE(t.game.effects.char_patches.empty());
  EXPECT_FALSE(t.lives(node));
}

// Every solid collider a remote shot's ray can meet in the yard, with remote characters, a
// ragdoll, glass shards and a grenade about, is a tagged surface or the invisible wall: the rest
// keep to groups the shot filter leaves out.
TEST(ShotFrame, EveryColliderTheShotFilterAdmitsInTheYardIsTaggedOrInvisible) {
  EffectsGame t(kYard);
  auto manager = game::CharacterManager::new_with_cosmetics(t.e.engine.resource_manager);
  ASSERT_TRUE(manager) << manager.error();
  t.game.character_manager.emplace(std::move(*manager));
  const glm::vec3 spawn = t.game.player.state.position.vec();
  for (u32 id : {2u, 3u}) {
    auto p = snapshot_test::net_player(id, spawn + glm::vec3(1.5f * static_cast<f32>(id), 0.0f, 1.0f));
    p.is_grounded = true;
    t.game.remote.remote_players[PlayerId(id)] = p;
  }
  for (int i = 0; i < 3; ++i) t.game.update_remote_characters(t.scene(), t.resources(), kDt);
  t.game.queue_remote_ragdoll(PlayerId(3), glm::vec3(0.0f, 0.0f, 1.0f), 3.0f);
  t.game.update_remote_characters(t.scene(), t.resources(), kDt);
  ASSERT_TRUE(t.game.figures.ragdolls.contains(PlayerId(3)));
  ASSERT_NE(t.game.character_manager->find(PlayerId(2)), nullptr);
  ASSERT_EQ(t.game.map_scene.glass_registry.panes.size(), 1u);
  t.game.effects.pending_glass_breaks = {{{0.0f, 0.0f}, {0.0f, 0.0f, -3.0f}, 21u, t.game.map_scene.glass_registry.panes.front().id}};
  update_glass(t.game, t.scene(), t.resources(), kDt);
  ASSERT_FALSE(t.game.effects.glass_shards.empty());
  (void)game::spawn_grenade_body(t.graph(), WeaponType::HE, spawn + glm::vec3(0.0f, 2.0f, 0.0f),
                                 glm::vec3(0.0f, 3.0f, 4.0f));
  for (int i = 0; i < 5; ++i) t.scene().update(glm::vec2(1.0f), kDt, {});

  const torvu::InteractionGroups shot{torvu::BitMask::all(), torvu::BitMask{game::kShotFilterMask}};
  usize admitted = 0, left_out = 0;
  for (auto [handle, node] : t.graph().pool().iter_with_handles()) {
    const auto* collider = node.cast<torvu::Collider>();
    if (collider == nullptr || collider->is_sensor()) continue;
    if (!shot.test(collider->collision_groups())) {
      ++left_out;
      continue;
    }
    ++admitted;
    EXPECT_TRUE(t.game.map_scene.surface_colliders.contains(handle) || handle == t.game.map_scene.invisible_collider)
        << "collider " << node.name() << " under " << t.graph()[node.base().parent()].name();
  }
  EXPECT_GT(admitted, 10u);
  // The shards, the grenade, the ragdoll's bodies and the characters' colliders were all walked.
  EXPECT_GE(left_out, t.game.effects.glass_shards.size() + 1 + 2);
}

}  // namespace shot_effects_frame_test
}  // namespace varlen::client::tick_test
