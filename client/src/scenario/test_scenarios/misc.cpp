/*
 * Builds the scenarios for moderation, connections, economy, network, rendering, sound and
 * collision, and publishes them through one table. Most builders join input frames, measured in
 * ticks at 192 to the second, and hand them to scripted with the assertions for that client. The
 * moderation cases are pairs: an acting client chats, reports or votes, while a partner idles long
 * enough to witness the result. Where a ban needs many reports or votes, the script supplies just
 * the last one, and the earlier ones have to be in place before it runs. Several rendering and
 * sound scenarios assert little beyond the connection, because their result is judged from a
 * recording.
 */
#include <fmt/format.h>

#include "builders.hpp"

namespace varlen::client {
namespace misc_cpp {

using namespace scenario_builders;
namespace b = buy_slot;
using game::protocol::BanAnnounceReason;
using game::protocol::ReportReason;

// Passed as the last argument to scripted by scenarios that depend on this map; the others leave
// the argument out.
constexpr std::string_view kExampleMap = "data/maps/_tests/example_map/map_baked.glb";

// Moderation. Every role holds until its own playing phase; the acting role waits 3 s more.

Frames playing() { return seq({t(19).wait_play()}); }
// The extra 576 ticks give the partner time to reach its own playing phase, so that it is present
// when the action happens.
Frames acting() { return seq({t(19).wait_play(), t(576)}); }
// The departure and the banner are checked together: a peer that merely disconnected would satisfy
// the leave count but not the reason.
std::vector<TestAssertion> sees_ban(BanAnnounceReason reason) {
  return {a::Connected{}, a::MinRemoteLeaves{1}, a::SawBanAnnounceReason{reason}};
}
// The slur line: a neutral marker word the driver puts in the row's temporary word list.
constexpr std::string_view kSlurLine = "quokkaberry";
// Ten different lines the link check matches.
std::string link_line(u32 k) { return fmt::format("join us at https://clan{}.example/varlen", k); }

// The lines are 38 ticks apart, about five a second. The 25th goes out 576 + 24 × 38 = 1488 ticks
// after play starts, and the last seven are margin. The number in each line keeps the texts
// different, so repetition is not what triggers the ban.
TestScenario flood_offender() {
  Frames frames = acting();
  // Frames holds finished frames, so frame() turns the FrameSpec into one before it is appended.
  for (u32 n = 0; n < 32; ++n) frames.push_back(t(38).chat(fmt::format("go go go {}", n)).frame());
  // The offender is the one being kicked, so the ban itself is asserted by flood_ban_observer.
  return scripted("flood_offender", kShooter,
                  "Flood x32 innocuous lines over all-chat; content-blind rate cap auto-bans + kicks on the 25th",
                  after(std::move(frames), {t(2304)}), {a::Connected{}});
}
// Stays for 3456 ticks, 18 s, while the 25th line goes out at about 7.8 s. Slowing the flood down
// means lengthening this wait too.
TestScenario flood_ban_observer() {
  return scripted("flood_ban_observer", kTarget,
                  "Idle peer that must see the flooder kicked and receive the ChatSpam ban banner",
                  after(playing(), {t(3456)}), sees_ban(BanAnnounceReason::ChatSpam));
}
// The 8th link goes out 576 + 7 × 67 = 1045 ticks into play, about 5.4 s; two more follow as
// margin.
TestScenario link_spam_offender() {
  Frames frames = acting();
  // k starts at 1 and becomes part of the host name, so the ten lines run from clan1 to clan10 and
  // no two are alike.
  for (u32 k = 1; k <= 10; ++k) frames.push_back(t(67).chat(link_line(k)).frame());
  return scripted("link_spam_offender", kShooter,
                  "Spam URLs x10 over all-chat; each is relayed, server auto-bans + kicks on the 8th",
                  after(std::move(frames), {t(1536)}), {a::Connected{}});
}
// Waits 14 s, well past the 8th link at about 5.4 s.
TestScenario link_spam_ban_observer() {
  return scripted("link_spam_ban_observer", kTarget,
                  "Idle peer that must see the link spammer kicked and receive the ChatSpam ban banner",
                  after(playing(), {t(2688)}), sees_ban(BanAnnounceReason::ChatSpam));
}
// The same line is sent five times, 76 ticks apart, so the 4th goes out 576 + 3 × 76 = 804 ticks
// into play, about 4.2 s. The word has to be in the server's list when the match runs, otherwise
// these are five harmless messages.
TestScenario slur_spam_offender() {
  return scripted("slur_spam_offender", kShooter,
                  "Spam a hard slur x5 over all-chat; each is relayed, server auto-bans + kicks on the 4th",
                  after(acting(), {repeat(5, {t(76).chat(std::string(kSlurLine))}), t(1536)}), {a::Connected{}});
}
// Expects ToxicChat where the flood and link observers expect ChatSpam, which shows that the word
// rule fired and not the spam rule.
TestScenario slur_ban_observer() {
  return scripted("slur_ban_observer", kTarget,
                  "Idle peer that must see the offender kicked and receive the ToxicChat ban banner",
                  after(playing(), {t(2688)}), sees_ban(BanAnnounceReason::ToxicChat));
}
// Sending the same toxic report again toggles it, so three sends mean file, withdraw, file. The
// count has to stay odd for the report to stand at the end. The 192 ticks before each send keep
// the toggles a second apart.
TestScenario report_flow_reporter() {
  return scripted("report_flow_reporter", kShooter,
                  "File cheating + toxic reports, then withdraw and re-file the toxic one (toggle path)",
                  after(acting(), {t(38).report(ReportReason::Cheating),
                                   repeat(3, {t(192), t(38).report(ReportReason::Toxic)}), t(1536)}),
                  {a::Connected{}});
}
// The partner of every acting role that asserts nothing of its own.
Frames idle_peer() { return after(playing(), {t(2304)}); }
// Present so that there is a player to report. Its 12 s of idling outlast the last report, which
// ends 576 + 38 + 3 × 230 = 1304 ticks into play.
TestScenario report_flow_target() {
  return scripted("report_flow_target", kTarget, "Idle peer that gets reported by report_flow_reporter",
                  idle_peer(), {a::Connected{}});
}
// The action comes 3 s into play and is followed by 9 s of waiting, so the acting client is still
// there to see a ban that results. The total of 576 + 38 + 1728 = 2342 ticks nearly matches the
// 2304 of idle_peer.
Frames act_once(FrameSpec action) { return after(acting(), {action, t(1728)}); }
// Files a single report, so seven from other reporters must already count against the subject;
// otherwise the threshold is not reached and no banner comes. The reporter stays in the match and
// can assert the ban itself.
TestScenario community_toxic_reporter() {
  return scripted("community_toxic_reporter", kShooter,
                  "Files the 8th toxicity report on the subject; must see it banned via CommunityToxic banner",
                  act_once(t(38).report(ReportReason::Toxic)), sees_ban(BanAnnounceReason::CommunityToxic));
}
TestScenario community_toxic_subject() {
  return scripted("community_toxic_subject", kTarget,
                  "Idle peer reported as the 8th distinct toxicity reporter's target — banned", idle_peer(),
                  {a::Connected{}});
}
// One report is sent here, so 24 against other targets must already be on record for this
// reporter. The ban falls on the sender, which is why the witness asserts it.
TestScenario report_abuse_offender() {
  return scripted("report_abuse_offender", kShooter,
                  "Files the 25th distinct-target report — the report-farming gate bans the reporter",
                  act_once(t(38).report(ReportReason::Toxic)), {a::Connected{}});
}
// Shares the frames of idle_peer with the passive targets but adds the ban checks, as it is the
// client left behind to see them.
TestScenario report_abuse_witness() {
  return scripted("report_abuse_witness", kTarget,
                  "Idle peer that must see the report-farmer kicked and receive the ReportAbuse banner", idle_peer(),
                  sees_ban(BanAnnounceReason::ReportAbuse));
}
// A single vote has to be enough for the majority, so the other votes needed must already be
// counted. The voter outlives the kick and checks the banner.
TestScenario vote_kick_voter() {
  return scripted("vote_kick_voter", kShooter,
                  "Casts the majority kick-vote; must see the target removed via the VoteKick banner",
                  act_once(t(38).kick_vote()), sees_ban(BanAnnounceReason::VoteKick));
}
TestScenario vote_kick_target() {
  return scripted("vote_kick_target", kTarget, "Idle teammate that a passing scoreboard vote-kick removes",
                  idle_peer(), {a::Connected{}});
}
// The second kick_vote takes back the first, so the count must stay even. The votes are 576 ticks
// apart, which gives the tally time to appear before it clears. Starts from playing and not
// acting, because the repeat brings its own 3 s wait.
TestScenario kick_vote_withdraw_voter() {
  return scripted("kick_vote_withdraw_voter", kShooter,
                  "Casts then withdraws a scoreboard kick-vote; the tally must show, then clear to zero",
                  after(playing(), {repeat(2, {t(576), t(38).kick_vote()}), t(768)}),
                  {a::Connected{}, a::KickTallyWithdrawn{}});
}
// Idles for 2304 ticks, beyond the voter's 2 × 614 + 768 = 1996, so it is still in the match when
// the vote is withdrawn.
TestScenario kick_vote_withdraw_target() {
  return scripted("kick_vote_withdraw_target", kTarget,
                  "Lone enemy an under-quorum kick-vote targets then releases; must survive", idle_peer(),
                  {a::Connected{}});
}
// Sends one vote, so 24 votes against other targets must already be on record. Here the voter is
// banned, unlike in vote_kick_voter, where the same input removes the target.
TestScenario coordinated_kick_offender() {
  return scripted("coordinated_kick_offender", kShooter,
                  "Casts the 25th distinct kick-vote target — the kick-spam gate bans the voter",
                  act_once(t(38).kick_vote()), {a::Connected{}});
}
TestScenario coordinated_kick_witness() {
  return scripted("coordinated_kick_witness", kTarget,
                  "Idle peer that must see the kick-spammer banned and receive the CoordinatedKick banner",
                  idle_peer(), sees_ban(BanAnnounceReason::CoordinatedKick));
}

// Connections, joins and leaves.

TestScenario connect_disconnect() {
  return scripted("connect_disconnect", kNoRole, "Network connection and disconnect works",
                  pad_end(seq({t(192), t(192)})), {a::Connected{}});
}
TestScenario disconnect_short() {
  return scripted("disconnect_short", kNoRole, "Connect briefly then exit (for disconnect/reconnect tests)",
                  seq({t(192), t(192).fwd(), t(1920)}), {a::Connected{}});
}
// Idles for 8640 ticks, 45 s, to span a departure and a return by the other client. The join and
// leave counts do not show that the same player came back; RemotePlayerRejoined covers that.
TestScenario rejoin_observer() {
  return scripted("rejoin_observer", kNoRole, "Observer verifies a remote player disconnected then rejoined",
                  seq({t(8640)}),
                  {a::Connected{}, a::MinRemoteJoins{1}, a::MinRemoteLeaves{1}, a::RemotePlayerRejoined{}});
}
TestScenario multi_join_observer() {
  return scripted("multi_join_observer", kNoRole, "Observer verifies at least 1 remote player joined",
                  pad_end(seq({t(1152)})), {a::Connected{}, a::MinRemoteJoins{1}});
}
// Three remote players plus the observer make the four, and the others have to arrive within its
// wait.
TestScenario four_player_join_observer() {
  return scripted("four_player_join_observer", kNoRole, "Observer verifies 3 remote players joined",
                  pad_end(seq({t(1536)})), {a::Connected{}, a::RemotePlayersObserved{3}});
}

// Economy and round rules. S: fifteen trigger presses 47 ticks apart.

Frames shooting() { return repeat(15, {t(19).fire(), t(28)}); }

// Round one takes 384 + 384 + 705 + 960 = 2433 ticks and the next two 2625 each, where 705 is the
// length of shooting. Nothing waits for a phase, so the pair stays in step by time alone, and a
// change in round length calls for new delays on both sides.
TestScenario loss_bonus_winner() {
  return scripted("loss_bonus_winner", kShooter, "Win 3 rounds for loss bonus test pair",
                  seq({t(384), t(384).fwd(), shooting(), t(960),
                       repeat(2, {t(576), t(384).fwd(), shooting(), t(960)})}),
                  {a::Connected{}, a::MinRoundsWon{3}});
}
// Runs for 384 + 2 × 2976 + 2400 = 8736 ticks, about 5.5 s longer than the winner's 7683, so it is
// still connected when the third loss is paid out.
TestScenario loss_bonus_recipient() {
  return scripted("loss_bonus_recipient", kTarget, "Lose 3 rounds and receive escalating loss bonus",
                  seq({t(384), repeat(2, {t(480).fwd(), t(1920), t(576)}), t(480).fwd(), t(1920)}),
                  {a::Connected{}, a::MoneyIncreased{}});
}
// Shooting starts 384 ticks after the wait frame and lasts 705. The loser stops walking at 480, so
// most of the presses meet a standing target.
TestScenario time_limit_winner() {
  return scripted("time_limit_winner", kShooter, "Kill enemy and win round",
                  after(playing(), {t(384).fwd(), shooting(), t(960)}),
                  {a::Connected{}, a::GotKill{}, a::MinRoundsWon{1}});
}
TestScenario time_limit_loser() {
  return scripted("time_limit_loser", kTarget, "Target dies to enemy", after(playing(), {t(480).fwd(), t(1920)}),
                  {a::Connected{}, a::Died{}});
}
// No frame fires, so the count of 12 is that of the untouched magazine.
TestScenario ammo_depletes() {
  return scripted("ammo_depletes", kNoRole, "Weapon starts with correct ammo (pistol = 12)",
                  pad_start(seq({t(288)})), {a::AmmoCount{12}, a::Connected{}});
}

// Network conditions and frame pacing. B: one bunny-hop cycle with a strafe turn each way.

Frames hop_cycle() {
  // The two turns have equal length and opposite sign, so the view ends each cycle where it began
  // and repeats do not drift. The jump frames in the middle touch, as do the last and first of two
  // cycles, which gives 18 ticks of held jump around each landing. One cycle is 302 ticks.
  return seq({t(9).fwd().jump(), t(133).fwd().turn(0.8f, 0.0f), t(9).fwd().jump(), t(9).fwd().jump(),
              t(133).fwd().turn(-0.8f, 0.0f), t(9).fwd().jump()});
}
// The frames only move the player; the packet loss has to be set up outside them. IsAlive goes
// with the correction limit because a death and respawn would also move the player abruptly.
TestScenario faultnet_drop_20() {
  return scripted("faultnet_drop_20", kNoRole,
                  "Bhop for 8s under 20% packet loss on both sides. Prediction must stay coherent — no reconcile "
                  "snap may drag the player more than 1.5m.",
                  seq({t(576), t(96).fwd(), repeat(4, {hop_cycle()}), t(96).fwd()}),
                  {a::Connected{}, a::IsAlive{}, a::MaxReconcileCorrectionMeters{1.5f}});
}
// Each turn is followed by its opposite for the same time, so the view comes back. The script
// lasts 3168 ticks, 16.5 s, and needs 1000 samples, about 61 frames a second on average. That
// minimum keeps the spike limit from passing on a handful of frames.
TestScenario test_network_stutter() {
  return scripted("test_network_stutter", kNoRole, "Detect frame-time stutter spikes while looking around under load",
                  seq({t(576), t(576).turn(3.0f, 0.0f), t(576).turn(-3.0f, 0.0f), t(288).turn(0.0f, -2.0f),
                       t(288).turn(0.0f, 2.0f), t(384).fwd().turn(2.0f, 0.5f), t(384).fwd().turn(-2.0f, -0.5f),
                       t(96)}),
                  {a::MaxFrameTimeSpike{20.0f}, a::MinFrameTimeSamples{1000}}, kExampleMap);
}

// Presentation and feel: the viewmodel.

TestScenario viewmodel_motion() {
  // The slow pitch turns run 153, 307 and 153 ticks with alternating sign, swinging to one side,
  // through to the other and back to about the start. The later flicks last 5 ticks and are each
  // undone after a pause of 67, which lets the viewmodel settle so that each reaction can be seen
  // alone.
  return scripted("viewmodel_motion", kNoRole,
                  "Visual rig for the viewmodel's sway, bob, landing and pitch bias, to be recorded with \"--video "
                  "30 viewmodel_motion\"; checks only the connection",
                  seq({t(288), t(480).fwd(), t(192).right(), t(192).left(), t(9).jump(), t(115), t(76),
                       t(153).turn(0.0f, -0.018f), t(76), t(307).turn(0.0f, 0.018f), t(115),
                       t(153).turn(0.0f, -0.018f), t(76),
                       repeat(4, {t(5).turn(2.5f, 0.0f), t(67), t(5).turn(-2.5f, 0.0f), t(67)}),
                       repeat(3, {t(5).turn(0.0f, -1.2f), t(67), t(5).turn(0.0f, 1.2f), t(67)}),
                       t(5).turn(2.0f, -1.0f), t(96), t(5).turn(-2.0f, 1.0f), t(192)}),
                  {a::Connected{}});
}
// Switches between slots 3 and 2 and comes back to both, so weapons are checked on a repeated draw
// as well as on the first. The pauses let each switch finish before the next.
TestScenario viewmodel_material_consistency() {
  return scripted("viewmodel_material_consistency", kNoRole,
                  "Verify the first-spawn and all switched-to viewmodel weapons share the same render path "
                  "(regression guard for map-load walking scene.graph.pair_iter and corrupting the viewmodel).",
                  pad_end(seq({t(192), t(24).slot(3), t(115), t(24).slot(2), t(115), t(24).slot(3), t(115),
                                        t(24).slot(2), t(96)})),
                  {a::Connected{}, a::ViewmodelRenderPathConsistent{}}, kExampleMap);
}

// Rendering showcases.

TestScenario render_test() {
  // The sweep is 200 steps of 5 ticks, 1000 ticks or about 5.2 s, between a still start and a
  // still end.
  return scripted("render_test", kTarget,
                  "Bake-engine smoke test on data/maps/_tests/test_render/map_baked.glb. Listener idles + slow yaw "
                  "sweep so a screenshot run captures every bake regression target (extreme-aspect wall cap, "
                  "cylinder, archway, mixed cubes, sun + non-sun lights). Paired with render_test_bot (blue AI) so "
                  "the bot's CSM shadow on the lightmapped floor is visible in-frame.",
                  seq({t(576), repeat(200, {t(5).turn(2.0f, 0.0f)}), t(384)}), {a::Connected{}}, kRenderMap);
}
// Built directly and not through scripted, with the two empty lists leaving it no frames and no
// assertions; its movement comes from the AI. It must name the same map as render_test, or the
// listener would have no bot in view.
TestScenario render_test_bot() {
  return TestScenario{"render_test_bot",
                      "Blue AI bot companion for render_test. Wanders around test_render so the listener can see "
                      "character body + CSM shadow against the lightmapped world.",
                      {}, {}, kShooter, kRenderMap, true};
}
TestScenario foliage_sway() {
  return scripted("foliage_sway", kNoRole,
                  "Three movement_* preset cylinders sway in wind; idle so screenshots capture the animation",
                  pad_end(seq({t(1152)})), {a::Connected{}});
}
TestScenario axis_test() {
  return scripted("axis_test", kNoRole,
                  "Spawn colored axis cubes around the player; idle so each camera angle can be screenshotted",
                  seq({t(1920)}), {a::Connected{}});
}
TestScenario areas() {
  return scripted("areas", kNoRole,
                  "Walk through `area_*` callout zones in example_map. HUD top-left should show 'Red Spawn' at start, "
                  "clear when leaving the alcove, and update if the path crosses another zone. Press F3 manually to "
                  "also see yellow wireframe outlines of every zone.",
                  seq({t(192), t(1152).fwd(), t(768)}), {a::Connected{}}, kExampleMap);
}

// Sound.

TestScenario hrtf_lr_test() {
  // The script supplies just the listening time and a connection check; left and right are judged
  // from the captured audio.
  return scripted("hrtf_lr_test", kNoRole,
                  "HRTF L/R spatialization — sync beep, right burst, silence, left burst; audio-captured",
                  pad_end(seq({t(960)})), {a::Connected{}});
}
// The ten shots take 10 × 38 = 380 ticks, about 2 s. Volume is not set by the frames, so without
// the override the shots may stay too quiet to bring the limiter in.
TestScenario limiter_engages() {
  return scripted("limiter_engages", kNoRole,
                  "Crank master_volume to 40.0 (via --master-volume override) and rapid-fire pistol with --no-sound "
                  "muting the output device; the primary-bus limiter still processes internally and must compress "
                  "by at least 2 dB peak.",
                  pad_end(seq({t(576), repeat(10, {t(15).fire(), t(23)}), t(96)})),
                  {a::LimiterEngaged{2.0f}});
}
// Opens like tinnitus_he_feet, then idles for 10 s. Both limits are needed: a low final value
// alone would also pass if no blast had ever raised the level.
TestScenario tinnitus_decay() {
  return scripted("tinnitus_decay", kNoRole, "After a blast + long idle, tinnitus decays back near zero",
                  seq({t(19).wait_buy(), t(19).buymenu(), t(19).buy(b::HE), t(19).buymenu(), t(19).wait_play(),
                       t(38).slot(7), t(57), t(38).fire2(), t(192).fwd(), t(1920)}),
                  {a::Connected{}, a::TinnitusPeakAbove{0.5f}, a::TinnitusFinalBelow{0.15f}});
}

// Collision and impacts. J: two jumps strafing left, two strafing right.

Frames jump_pair() {
  // Each side takes 2 × 72 = 144 ticks, so the strafes balance and the player keeps pressing
  // forward against the obstacle instead of sliding along it.
  return seq({repeat(2, {t(24).fwd().left().jump(), t(48).fwd().left()}),
              repeat(2, {t(24).fwd().right().jump(), t(48).fwd().right()})});
}
// The turn and the walk of 460 ticks bring the player to the shelf, and four jump pairs then press
// against it for 4 × 288 = 1152 ticks, 6 s. The distance limit catches a player pushed out through
// a wall.
TestScenario thin_shelf_jump() {
  return scripted("thin_shelf_jump", kTarget,
                  "Jump into the thin (5 cm) shelf on test_render and its end-caps. Player must stay inside the "
                  "20×20 m room — the old per-height ray fan let thin slabs slip between its samples and the inside "
                  "corners eject through perpendicular walls. Regression guard for the cylinder-shapecast collision "
                  "resolver.",
                  seq({t(96), t(96).turn(-13.0f, 0.0f), t(460).fwd(), repeat(4, {jump_pair()}), t(192)}),
                  {a::Connected{}, a::MaxHorizontalDistanceTraveled{25.0f}}, kRenderMap);
}
// Two blasts come from the repeat, 200 ticks apart, and the third stands alone so that it can be
// followed by 384 idle ticks with the marks in view.
TestScenario shotgun_wall_scatter() {
  return scripted("shotgun_wall_scatter", kNoRole,
                  "Buy a shotgun, walk to close range in front of the +X wall, fire three blasts. Purely visual — "
                  "captures the pellet cone's hash-jittered wall-impact scatter for screenshot verification.",
                  pad_end(seq({menu_purchase(b::Shotgun), t(19).slot(1), t(576).fwd(), t(115),
                                        repeat(2, {t(28).fire(), t(172)}), t(28).fire(), t(384)})),
                  {a::Connected{}});
}

// Rows are matched to builders by hand-written names, so renaming a scenario means changing the
// string here and in its builder. Both halves of a pair need a row.
constexpr NamedBuilder kMisc[] = {
    {"report_flow_reporter", &report_flow_reporter},
    {"report_flow_target", &report_flow_target},
    {"slur_spam_offender", &slur_spam_offender},
    {"slur_ban_observer", &slur_ban_observer},
    {"community_toxic_subject", &community_toxic_subject},
    {"community_toxic_reporter", &community_toxic_reporter},
    {"report_abuse_offender", &report_abuse_offender},
    {"report_abuse_witness", &report_abuse_witness},
    {"vote_kick_target", &vote_kick_target},
    {"vote_kick_voter", &vote_kick_voter},
    {"kick_vote_withdraw_target", &kick_vote_withdraw_target},
    {"kick_vote_withdraw_voter", &kick_vote_withdraw_voter},
    {"coordinated_kick_offender", &coordinated_kick_offender},
    {"coordinated_kick_witness", &coordinated_kick_witness},
    {"link_spam_offender", &link_spam_offender},
    {"link_spam_ban_observer", &link_spam_ban_observer},
    {"flood_offender", &flood_offender},
    {"flood_ban_observer", &flood_ban_observer},
    {"ammo_depletes", &ammo_depletes},
    {"connect_disconnect", &connect_disconnect},
    {"shotgun_wall_scatter", &shotgun_wall_scatter},
    {"viewmodel_material_consistency", &viewmodel_material_consistency},
    {"viewmodel_motion", &viewmodel_motion},
    {"render_test", &render_test},
    {"render_test_bot", &render_test_bot},
    {"thin_shelf_jump", &thin_shelf_jump},
    {"tinnitus_decay", &tinnitus_decay},
    {"axis_test", &axis_test},
    {"hrtf_lr_test", &hrtf_lr_test},
    {"foliage_sway", &foliage_sway},
    {"areas", &areas},
    {"time_limit_winner", &time_limit_winner},
    {"time_limit_loser", &time_limit_loser},
    {"loss_bonus_recipient", &loss_bonus_recipient},
    {"loss_bonus_winner", &loss_bonus_winner},
    {"faultnet_drop_20", &faultnet_drop_20},
    {"test_network_stutter", &test_network_stutter},
    {"multi_join_observer", &multi_join_observer},
    {"disconnect_short", &disconnect_short},
    {"rejoin_observer", &rejoin_observer},
    {"four_player_join_observer", &four_player_join_observer},
    {"limiter_engages", &limiter_engages},
};

}  // namespace misc_cpp

// Returns a view of the static table without copying it; the caller picks a row and calls its
// function to get a newly built scenario.
std::span<const NamedBuilder> misc_scenarios() { return misc_cpp::kMisc; }

}  // namespace varlen::client
