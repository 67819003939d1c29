/*
 * Builds game sound effects from code: a stem (the file name without extension) picks a recipe,
 * seeds the random numbers and decides the output folder. build_sound_ogg drives the main path:
 * synthesize_sound checks the stem, synthesize mixes noise bursts and damped sines into a Signal
 * or cuts a seamless loop from an ambience take, the result is scaled to a known peak, and
 * encode_vorbis writes mono Ogg Vorbis. Stems with a fixed peak are encoded and decoded repeatedly
 * until the decoded peak comes close enough. Recipes share one Rng per stem, so the order of draws
 * is part of the sound.
 */
#include "varlen-tools/sounds.hpp"

#include <fmt/format.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "torvu-sound/data_source.hpp"
#include "torvu-sound/decoder.hpp"
#include "varlen-tools/det_math.hpp"

namespace varlen::tools {

namespace sounds_detail {

// The stems that synthesize_sound accepts; for anything else it returns an empty vector. The
// spelling carries meaning: prefixes and substrings choose length, recipe and folder, and the
// whole text seeds the noise, so renaming a stem changes how it sounds. Look-up is a linear
// search, so the order does not matter for it.
constexpr std::string_view kStems[] = {
    "ak47-2", "ak47_boltpull", "ak47_clipin", "ak47_clipout", "aug-1", "aug_boltpull", "aug_boltslap", "aug_clipout",
    "aug_forearm", "awp1", "awp_clipin", "awp_clipout", "awp_deploy", "beach_summer", "blizzard", "boltdown",
    "boltpull1", "boltup", "c4_beep1", "c4_click", "c4_disarm", "c4_disarmed", "c4_explode1", "c4_plant",
    "cardboard_impact_bullet1", "cardboard_impact_bullet2", "cardboard_impact_bullet3", "cardboard_impact_bullet4",
    "cardboard_impact_bullet5", "cardboard_step1", "cardboard_step2", "cardboard_step3", "carpet_impact_bullet1",
    "carpet_impact_bullet2", "carpet_impact_bullet3", "carpet_impact_bullet4", "carpet_impact_bullet5",
    "carpet_step1", "carpet_step2", "carpet_step3", "carpet_step4", "carpet_step5", "cathedral", "cave_rumble",
    "cave_waves", "chest1", "chest2", "chest3", "chest4", "chest5", "church_interior", "city_construction",
    "city_istanbul", "city_middle_eastern", "clipin1", "clipout1", "concrete_impact_bullet1",
    "concrete_impact_bullet2", "concrete_impact_bullet3", "concrete_impact_bullet4", "concrete_impact_bullet5",
    "concrete_step1", "concrete_step2", "concrete_step3", "concrete_step4", "concrete_step5", "concrete_step6",
    "crack_1", "crack_2", "crack_3", "crowd_big", "crowd_concert", "crowd_interior", "crowd_street", "de_clipin",
    "de_clipout", "de_deploy", "deagle-1", "deagle-2", "dirt_impact_bullet1", "dirt_impact_bullet2",
    "dirt_impact_bullet3", "dirt_impact_bullet4", "dirt_impact_bullet5", "dirt_impact_bullet6", "dirt_step1",
    "dirt_step2", "dirt_step3", "dirt_step4", "dirt_step5", "dryfire_pistol", "dryfire_rifle", "elite_clipout",
    "elite_deploy", "elite_fire", "elite_reloadstart", "elite_rightclipin", "elite_sliderelease", "elite_twirl",
    "famas-2", "famas-burst", "famas_boltpull", "famas_boltslap", "famas_clipin", "famas_clipout", "famas_forearm",
    "fast", "fire_campfire", "fire_fireplace", "fire_loop", "fiveseven-1", "fiveseven_clipin", "fiveseven_clipout",
    "fiveseven_slidepull", "fiveseven_sliderelease", "flash_ring", "flashbang-1", "flashbang-2",
    "foliage_impact_bullet1", "foliage_impact_bullet2", "foliage_impact_bullet3", "foliage_impact_bullet4",
    "foliage_step1", "foliage_step2", "foliage_step3", "foliage_step4", "foliage_step5", "forest_ambience",
    "forest_birds", "forest_spring", "g3sg1-1", "g3sg1_clipin", "g3sg1_slide", "galil-2", "galil_boltpull",
    "galil_clipin", "galil_clipout", "generic_reload", "generic_shot_reload", "glass_impact_bullet1",
    "glass_impact_bullet2", "glass_impact_bullet3", "glass_impact_bullet4", "glass_impact_bullet5",
    "glass_impact_bullet6", "glass_shatter_a", "glass_shatter_c", "glass_step1", "glass_step2", "glass_step3",
    "glass_step4", "glass_step5", "glock18-1", "glock18-2", "grass_impact_bullet1", "grass_impact_bullet2",
    "grass_impact_bullet3", "grass_impact_bullet4", "grass_step1", "grass_step2", "grass_step3", "grass_step4",
    "grass_step5", "hall_huge", "harbor", "he_bounce-1", "he_ring", "head1", "head2", "head3", "headshot_dink",
    "hegrenade-1", "hegrenade-2", "hegrenade-3", "horror_creepy", "horror_drone", "horror_eerie", "horror_tension",
    "impact", "indoor_computer_hum", "indoor_fan", "indoor_room", "industrial_fan_motor", "industrial_machine",
    "industrial_noise", "jump", "kill_bass", "knife_deploy1", "knife_hit1", "knife_hit2", "knife_hit3", "knife_hit4",
    "knife_hitwall1", "knife_slash1", "knife_slash2", "knife_stab", "lake", "land1", "land2", "land3", "land4",
    "limb1", "limb2", "limb3", "limb4", "limb5", "limb6", "m249-2", "m249_boxin", "m249_boxout", "m249_chain",
    "m249_coverdown", "m249_coverup", "m3-1", "m3_insertshell", "m3_pump", "m4a1-1", "m4a1_boltpull", "m4a1_clipin",
    "m4a1_clipout", "m4a1_deploy", "m4a1_silencer_off", "m4a1_silencer_on", "m4a1_unsil-1", "m4a1_unsil-2",
    "mac10-1", "mac10_boltpull", "mac10_clipin", "mac10_clipout", "marina", "metal_impact_bullet1",
    "metal_impact_bullet2", "metal_impact_bullet3", "metal_impact_bullet4", "metal_impact_bullet5", "metal_step1",
    "metal_step2", "metal_step3", "metal_step4", "metal_step5", "molotov_detonate-1", "molotov_detonate-2",
    "molotov_detonate-3", "molotov_tick", "mountain_stream", "mp5-1", "mp5-2", "mp5_clipin", "mp5_clipout",
    "mp5_slideback", "mud_impact_bullet1", "mud_impact_bullet2", "mud_impact_bullet3", "mud_impact_bullet4",
    "mud_step1", "mud_step2", "mud_step3", "mud_step4", "mud_step5", "night_crickets", "night_summer_bugs",
    "night_swamp_frogs", "ocean_calm", "ocean_seagulls", "outdoor_wind", "p228-1", "p228_clipin", "p228_clipout",
    "p228_slidepull", "p228_sliderelease", "p90-1", "p90_boltpull", "p90_clipin", "p90_clipout", "p90_cliprelease",
    "pinpull", "ragdoll_chest1", "ragdoll_chest2", "ragdoll_chest3", "ragdoll_chest4", "ragdoll_chest5",
    "ragdoll_head1", "ragdoll_head2", "ragdoll_head3", "ragdoll_limb1", "ragdoll_limb2", "ragdoll_limb3",
    "ragdoll_limb4", "ragdoll_limb5", "ragdoll_limb6", "rain_ambience", "rain_light", "rain_spring", "rain_urban",
    "ric_conc-1", "ric_conc-2", "river_forest", "sand_impact_bullet1", "sand_impact_bullet2", "sand_impact_bullet3",
    "sand_impact_bullet4", "sand_step1", "sand_step2", "sand_step3", "sand_step4", "sand_step5", "scifi_cyberspace",
    "scifi_drone_flyover", "scifi_space", "scifi_spaceship", "scout_bolt", "scout_clipin", "scout_clipout",
    "scout_fire-1", "sg550-1", "sg550_boltpull", "sg550_clipin", "sg550_clipout", "sg552-1", "sg552-2",
    "sg552_boltpull", "sg552_clipin", "sg552_clipout", "sg_explode", "shell_rifle_1", "shell_rifle_2",
    "shell_rifle_3", "shell_rifle_4", "shell_rifle_5", "shell_shotgun_1", "shell_shotgun_2", "shell_shotgun_3",
    "shell_shotgun_4", "shell_shotgun_5", "shell_small_1", "shell_small_2", "shell_small_3", "shell_small_4",
    "shell_small_5", "shell_sniper_1", "shell_sniper_2", "shell_sniper_3", "shell_sniper_4", "shell_sniper_5",
    "slideback1", "sliderelease1", "smoke_detonate", "steel_impact_bullet1", "steel_impact_bullet2",
    "steel_impact_bullet3", "steel_impact_bullet4", "steel_impact_bullet5", "steel_step1", "steel_step2",
    "steel_step3", "steel_step4", "steel_step5", "stream_babbling", "subway_inside", "throw", "thunder_rumble",
    "thunderstorm", "tile_impact_bullet1", "tile_impact_bullet2", "tile_step1", "tile_step2", "tile_step3",
    "tile_step4", "tile_step5", "tmp-1", "tmp-2", "ump45-1", "ump45_boltslap", "ump45_clipin", "ump45_clipout",
    "underwater", "usp1", "usp2", "usp_clipout", "usp_silencer_off", "usp_silencer_on", "usp_slideback",
    "usp_unsil-1", "waterfall", "waterfall_birds", "weapon_pickup", "whiz_1", "whiz_2", "whiz_3", "whiz_4", "wind",
    "wind_drone", "wind_forest", "wind_strong", "wind_trees", "wood_impact_bullet1", "wood_impact_bullet2",
    "wood_impact_bullet3", "wood_impact_bullet4", "wood_impact_bullet5", "wood_impact_bullet6", "wood_step1",
    "wood_step2", "wood_step3", "wood_step4", "wood_step5", "xm1014-1", "zoom",
};

// Stems whose decoded peak has to match a level in dBFS. Positive values are legitimate because
// decoded float samples may pass 1.0: 1.2111 dB is a peak of about 1.15, while -12.2977 dB is
// about 0.243. "rain_light" and "wind" are loops, so both variant strategies in build_sound_ogg
// are in use.
constexpr FixedPeak kFixedPeaks[] = {
    {"awp1", 1.0597f},       {"ak47-2", 1.2111f},        {"usp1", 0.9994f},         {"zoom", -12.2977f},
    {"c4_beep1", -11.1501f}, {"c4_click", -14.3700f},    {"hegrenade-3", -0.1883f}, {"flashbang-2", 4.9217f},
    {"rain_light", -41.4396f}, {"sg550-1", 2.4272f},     {"shell_rifle_1", -0.0450f}, {"wind", -4.4358f},
    {"headshot_dink", -0.5462f}, {"kill_bass", 3.0976f}, {"weapon_pickup", -8.7201f}, {"land1", 0.3220f},
};

// Membership here does two things: it makes the stem a loop and sends it to the "ambience" folder.
// An entry must also stand in kStems, or synthesize_sound rejects it. "fast" and "fire_loop" are
// loops too but stay out of this list, because they belong to other folders.
constexpr std::string_view kAmbience[] = {
    "beach_summer", "blizzard", "cathedral", "cave_rumble", "cave_waves", "church_interior", "city_construction",
    "city_istanbul", "city_middle_eastern", "crowd_big", "crowd_concert", "crowd_interior", "crowd_street",
    "fire_campfire", "fire_fireplace", "forest_ambience", "forest_birds", "forest_spring", "hall_huge", "harbor",
    "horror_creepy", "horror_drone", "horror_eerie", "horror_tension", "indoor_computer_hum", "indoor_fan",
    "indoor_room", "industrial_fan_motor", "industrial_machine", "industrial_noise", "lake", "marina",
    "mountain_stream", "night_crickets", "night_summer_bugs", "night_swamp_frogs", "ocean_calm", "ocean_seagulls",
    "outdoor_wind", "rain_ambience", "rain_light", "rain_spring", "rain_urban", "river_forest", "scifi_cyberspace",
    "scifi_drone_flyover", "scifi_space", "scifi_spaceship", "stream_babbling", "subway_inside", "thunder_rumble",
    "thunderstorm", "underwater", "waterfall", "waterfall_birds", "wind", "wind_drone", "wind_forest", "wind_strong",
    "wind_trees",
};

// The order is free, since surface_of also demands an underscore right after the name, so at most
// one entry can match a stem.
constexpr std::string_view kSurfaces[] = {"cardboard", "carpet", "concrete", "dirt", "foliage", "glass", "grass",
                                          "metal", "mud", "sand", "steel", "tile", "wood"};

bool starts(std::string_view s, std::string_view p) { return s.starts_with(p); }
bool has(std::string_view s, std::string_view p) { return s.find(p) != std::string_view::npos; }

// Compares the whole stem, so "wind" and "wind_trees" need an entry each.
bool is_ambience(std::string_view stem) { return std::ranges::find(kAmbience, stem) != std::end(kAmbience); }

// The surface a "<surface>_step<N>" or "<surface>_impact_bullet<N>" stem names, or empty.
std::string_view surface_of(std::string_view stem) {
  // For "metal_step1" the entry "metal" has size 5 and stem[5] is '_', so it matches. The size
  // test comes first to keep that index inside the stem. The returned view points into kSurfaces,
  // so it outlives the argument.
  for (std::string_view s : kSurfaces)
    if (stem.size() > s.size() && starts(stem, s) && stem[s.size()] == '_') return s;
  // Callers still have to test the rest of the stem when a surface is found: "glass_shatter_a"
  // also yields "glass", though it is neither a step nor a bullet impact.
  return {};
}

// ---- Signal building ------------------------------------------------------------------------

constexpr double kRate = kSoundRate;
constexpr double kTau = 2.0 * det::kPi;

// splitmix64: the same numbers everywhere.
class Rng {
 public:
  // Equal seeds give equal sequences. The helpers take the generator by reference and advance it,
  // so one more or one fewer draw anywhere shifts each later draw of the same sound.
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // The top 53 bits divided by 2^53, which a double holds exactly, so the result lies in [0, 1)
  // and never reaches 1.
  double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
  double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }
  // White noise in [-1, 1).
  double noise() { return uniform() * 2.0 - 1.0; }

 private:
  std::uint64_t state_;
};

// Mixes the stem's bytes into 64 bits by xor and multiply. The cast to an unsigned byte keeps the
// result the same whether plain char is signed or not. synthesize uses the whole value as its seed
// and build_sound_ogg the low 32 bits as the stream serial, so a change here alters both the
// sounds and the file headers.
std::uint64_t stem_seed(std::string_view stem) {
  std::uint64_t h = 1469598103934665603ull;
  for (char c : stem) h = (h ^ static_cast<u8>(c)) * 1099511628211ull;
  return h;
}

// Rounds to the nearest sample: at 44100 Hz, 0.0005 s is 22.05 samples and gives 22. Times must
// not be negative, as the result is an unsigned count.
usize samples_of(double seconds) { return static_cast<usize>(seconds * kRate + 0.5); }

// One-pole smoothing coefficient for a corner frequency.
double pole(double hz) { return det::exp(-kTau * std::min(hz, kRate * 0.45) / kRate); }

// The pass band for noise. Recipes write it as {low, high}, so the field order is part of how the
// tables below read.
struct Band {
  double low_hz = 20.0;     // high-pass corner
  double high_hz = 18000.0; // low-pass corner
};

// Noise through two high-pass and two low-pass poles.
class BandNoise {
 public:
  // Keeps a reference to the generator, which has to outlive this object. Filters start at zero,
  // so each new instance begins from silence and takes a moment to settle.
  BandNoise(Band band, Rng& rng) : hp_(pole(band.low_hz)), lp_(pole(band.high_hz)), rng_(rng) {}
  double next() {
    // One draw per output sample. The stages run in series, each reading the fresh output of the
    // one before, while x1_ and y1_ hold the previous inputs of the two high-pass stages. Each may
    // be overwritten only after its stage has used it.
    const double x = rng_.noise();
    h1_ = hp_ * (h1_ + x - x1_);
    x1_ = x;
    h2_ = hp_ * (h2_ + h1_ - y1_);
    y1_ = h1_;
    l1_ = lp_ * l1_ + (1.0 - lp_) * h2_;
    l2_ = lp_ * l2_ + (1.0 - lp_) * l1_;
    // Two poles on each side give a slope of about 12 dB per octave outside the band, so a narrow
    // band also comes out much quieter than a wide one at the same gain.
    return l2_;
  }

 private:
  double hp_, lp_;
  Rng& rng_;
  double h1_ = 0, x1_ = 0, h2_ = 0, y1_ = 0, l1_ = 0, l2_ = 0;
};

// A two-pole resonator: rings at `hz` for about `tau` seconds after each input.
class Resonator {
 public:
  Resonator(double hz, double tau) {
    // The pole radius: after tau seconds the ringing has fallen to 1/e. tau must be above zero,
    // which keeps r below 1 and the filter stable.
    const double r = det::exp(-1.0 / (tau * kRate));
    a1_ = 2.0 * r * det::cos(kTau * hz / kRate);
    a2_ = -r * r;
  }
  double next(double x) {
    // y1_ and y2_ are the last two outputs. They have to be shifted after y is computed, and y2_
    // before y1_, or the older value would be lost.
    const double y = x + a1_ * y1_ + a2_ * y2_;
    y2_ = y1_;
    y1_ = y;
    return y;
  }

 private:
  double a1_ = 0, a2_ = 0, y1_ = 0, y2_ = 0;
};

// A fixed-length mono buffer that recipes add into. The methods mix rather than overwrite, so
// layers may overlap freely. Values may pass 1.0, because synthesize_sound rescales the finished
// sound by its largest magnitude; within one recipe only the ratios between gains matter.
class Signal {
 public:
  // The length is set here once: the adding methods drop whatever runs past the end instead of
  // growing the buffer.
  explicit Signal(double seconds) : s_(samples_of(seconds), 0.0) {}
  usize size() const { return s_.size(); }
  std::vector<double>& samples() { return s_; }

  // Band noise with an attack ramp and an exponential decay.
  void burst(Rng& rng, double start, double attack, double tau, Band band, double gain, double length = -1.0) {
    BandNoise noise(band, rng);
    const usize from = samples_of(start);
    // Without an explicit length the burst runs for the attack plus seven decay constants, where
    // the envelope is down to exp(-7), about 0.0009 or -61 dB, and stopping is inaudible. With a
    // length given, the burst stops there whatever level it has reached.
    const usize n = samples_of(length > 0 ? length : attack + tau * 7.0);
    // Stopping at the buffer's end also stops the drawing of noise. Changing a sound's length can
    // therefore change the noise of each burst that comes after a cut-off one.
    for (usize i = 0; i < n && from + i < s_.size(); ++i) {
      const double t = static_cast<double>(i) / kRate;
      // The ramp is linear and the decay starts at exactly 1 when t reaches the attack. An attack
      // of 0 never takes the first branch, so it causes no division by zero.
      const double env = t < attack ? t / attack : det::exp(-(t - attack) / tau);
      s_[from + i] += gain * env * noise.next();
    }
  }
  // A damped sine whose pitch glides exponentially from `hz` to `end_hz` over its length.
  void tone(double start, double hz, double tau, double gain, double end_hz = 0.0, double attack = 0.0005,
            double length = -1.0) {
    const usize from = samples_of(start);
    const double len = length > 0 ? length : attack + tau * 7.0;
    const usize n = samples_of(len);
    // A glide constant chosen so that the pitch reaches end_hz just as the length ends; 0 means a
    // steady pitch. From 1800 to 1100 Hz in 0.4 s it is about -1.23, which passes 1407 Hz, the
    // geometric mean, halfway. With the default length of seven decay constants, most of the glide
    // falls where the tone has already faded: a 55 to 32 Hz thump is still near 51 Hz after one
    // tau.
    const double glide = end_hz > 0.0 ? det::log(end_hz / hz) / len : 0.0;
    double phase = 0.0;
    for (usize i = 0; i < n && from + i < s_.size(); ++i) {
      const double t = static_cast<double>(i) / kRate;
      const double env = t < attack ? t / attack : det::exp(-(t - attack) / tau);
      s_[from + i] += gain * env * det::sin(phase);
      // The phase is summed sample by sample instead of computed from hz * t, so a changing pitch
      // bends the wave without jumps. It starts at 0, which lets the sine begin from zero.
      phase += kTau * hz * (glide != 0.0 ? det::exp(glide * t) : 1.0) / kRate;
      if (phase > kTau) phase -= kTau;
    }
  }
  // A metallic ping: a few inharmonic partials.
  void ping(double start, double hz, double tau, double gain) {
    constexpr double kRatios[] = {1.0, 2.76, 5.40, 8.93};
    constexpr double kLevels[] = {1.0, 0.55, 0.3, 0.15};
    // The decay shortens with each partial (tau divided by 1, 1.6, 2.2 and 2.8), so the ping
    // starts bright and ends on its lowest tone.
    for (usize k = 0; k < 4; ++k) tone(start, hz * kRatios[k], tau / (1.0 + k * 0.6), gain * kLevels[k]);
  }
  // A mechanical click: a short bright noise tick over two resonances.
  void click(Rng& rng, double start, double hz, double gain) {
    // The noise tick gives the contact and the two tones give the body. The 1.73 ratio is not a
    // whole number, so they do not blend into one musical note.
    burst(rng, start, 0.0003, 0.003, {1500, 12000}, gain);
    tone(start, hz, 0.012, gain * 0.5);
    tone(start, hz * 1.73, 0.007, gain * 0.3);
  }
  // Rings `input`-shaped noise through resonances, for surfaces that sing.
  void ring_burst(Rng& rng, double start, double tau, std::span<const double> hz, double ring_tau, double gain) {
    // One resonator per frequency, all fed the same decaying noise, so they start together and
    // ring on after the noise is gone. ring_tau must be above zero; surface_hit ensures this by
    // skipping the call for surfaces without resonances.
    std::vector<Resonator> bank;
    for (double f : hz) bank.emplace_back(f, ring_tau);
    const usize from = samples_of(start);
    // Time for the noise to die (three tau) plus six ring constants, after which a resonator is
    // down to about 0.25%.
    const usize n = samples_of(tau * 3.0 + ring_tau * 6.0);
    for (usize i = 0; i < n && from + i < s_.size(); ++i) {
      const double t = static_cast<double>(i) / kRate;
      const double x = rng.noise() * det::exp(-t / tau);
      double y = 0.0;
      for (Resonator& r : bank) y += r.next(x);
      // Resonators pile up their input while they ring, so their sum runs far above the level of
      // the noise; the factor 0.02 brings it back among the other layers.
      s_[from + i] += gain * y * 0.02;
    }
  }

  // Scales so that the largest magnitude is `peak`.
  void normalise(double peak = 1.0) {
    double m = 0.0;
    for (double v : s_) m = std::max(m, std::fabs(v));
    if (m > 0.0)
      for (double& v : s_) v *= peak / m;
  }
  // Short fades at both ends so that no one-shot starts or stops on a step.
  void fade(double in_s, double out_s) {
    // Clamped to the buffer, so a fade longer than the sound covers it whole. With a count of 0
    // the loops below do not run and nothing is divided by zero.
    const usize a = std::min(samples_of(in_s), s_.size()), b = std::min(samples_of(out_s), s_.size());
    // The first sample is multiplied by 0 and, in the next loop, so is the last one, so both ends
    // sit at exactly zero.
    for (usize i = 0; i < a; ++i) s_[i] *= static_cast<double>(i) / static_cast<double>(a);
    for (usize i = 0; i < b; ++i) s_[s_.size() - 1 - i] *= static_cast<double>(i) / static_cast<double>(b);
  }

 private:
  std::vector<double> s_;
};

// Loops: made longer than needed, then the end cross-fades into the start, so the last sample
// runs on into the first as it did in the longer take. The loop length is picked where the
// take's own step is smallest, so the join is among the smoothest steps of the file.
std::vector<double> make_loop(std::vector<double> take, usize length, usize fade) {
  // Expects a take of at least length + fade samples, with fade no longer than length, since the
  // cross-fade reads past the loop's end. The search also stops where a candidate would leave too
  // little material. With 6 s loops and a 0.5 s fade in a 7 s take, all 400 candidates fit.
  usize best = length;
  double best_step = 1e30;
  for (usize n = length; n < length + 400 && n + fade < take.size(); ++n) {
    // The step from the loop's last sample to its first one would be take[n - 1] to take[n], and
    // this is its size.
    const double step = std::fabs(take[n] - take[n - 1]);
    if (step < best_step) best_step = step, best = n;
  }
  std::vector<double> out(take.begin(), take.begin() + static_cast<std::ptrdiff_t>(best));
  for (usize i = 0; i < fade; ++i) {
    // At i = 0 the weight is 0, so out[0] is take[best], the sample that followed out's last one
    // in the take: that makes the join seamless. The weight then rises to almost 1, and from index
    // fade onward the samples are the take's own, so there is no step at that end either.
    const double w = static_cast<double>(i) / static_cast<double>(fade);
    out[i] = take[i] * w + take[best + i] * (1.0 - w);
  }
  return out;
}

// ---- Families --------------------------------------------------------------------------------

enum class GunClass { Pistol, HeavyPistol, Smg, Rifle, Sniper, Shotgun, MachineGun };

// Goes by prefix alone and is meant for stems that is_gunshot accepts. "glock18-1" or "p228-1"
// matches none of the tests and ends as Pistol, as would a new gun that gets no line here.
GunClass gun_class(std::string_view stem) {
  if (starts(stem, "deagle")) return GunClass::HeavyPistol;
  if (starts(stem, "mp5") || starts(stem, "mac10") || starts(stem, "tmp") || starts(stem, "ump45") ||
      starts(stem, "p90"))
    return GunClass::Smg;
  if (starts(stem, "awp") || starts(stem, "scout") || starts(stem, "g3sg1") || starts(stem, "sg550"))
    return GunClass::Sniper;
  if (starts(stem, "m3") || starts(stem, "xm1014")) return GunClass::Shotgun;
  if (starts(stem, "m249")) return GunClass::MachineGun;
  if (starts(stem, "ak47") || starts(stem, "m4a1") || starts(stem, "aug") || starts(stem, "famas") ||
      starts(stem, "galil") || starts(stem, "sg552"))
    return GunClass::Rifle;
  return GunClass::Pistol;
}

bool is_gunshot(std::string_view stem) {
  // Shots whose names do not fit the dash-and-digit pattern: "usp1" has no dash, and "famas-burst"
  // has a letter after it.
  if (stem == "elite_fire" || stem == "scout_fire-1" || stem == "famas-burst" || stem == "usp1" || stem == "usp2" ||
      stem == "awp1")
    return true;
  // "<gun>-<n>" and "<gun>_unsil-<n>"; grenades and molotovs have their own families.
  const usize dash = stem.find('-');
  // A dash at the very end is rejected here, which keeps the index in the digit test inside the
  // stem. "ak47-2" passes with '2' after the dash.
  if (dash == std::string_view::npos || dash + 1 >= stem.size()) return false;
  if (starts(stem, "hegrenade") || starts(stem, "flashbang") || starts(stem, "molotov") || starts(stem, "he_") ||
      starts(stem, "ric_"))
    return false;
  return stem[dash + 1] >= '1' && stem[dash + 1] <= '9';
}

// A shot: a sharp broadband crack, a body (low thump and mid noise) and a tail.
void gunshot(Signal& s, Rng& rng, std::string_view stem, double at) {
  // Levels, low-pass corners in Hz and decay constants in seconds. The rows below fill the fields
  // by position, so reordering the fields would silently mix them up.
  struct Shape {
    double crack, body_hz, body_tau, thump_hz, tail_hz, tail_tau, tail_gain;
  };
  Shape sh{};
  switch (gun_class(stem)) {
    case GunClass::Pistol: sh = {1.0, 3500, 0.025, 150, 1800, 0.12, 0.25}; break;
    case GunClass::HeavyPistol: sh = {1.0, 2500, 0.035, 110, 1400, 0.22, 0.35}; break;
    case GunClass::Smg: sh = {0.9, 3200, 0.022, 140, 1600, 0.10, 0.25}; break;
    case GunClass::Rifle: sh = {1.0, 2800, 0.030, 105, 1300, 0.18, 0.35}; break;
    case GunClass::MachineGun: sh = {1.0, 2500, 0.032, 95, 1200, 0.20, 0.35}; break;
    case GunClass::Sniper: sh = {2.0, 2200, 0.045, 75, 900, 0.35, 0.45}; break;
    case GunClass::Shotgun: sh = {0.9, 1800, 0.050, 70, 800, 0.30, 0.45}; break;
  }
  // These two stems get a single quiet, dull row in place of their class row. The louder siblings,
  // such as "usp_unsil-1" and "m4a1_unsil-1", keep the class row.
  const bool suppressed = stem == "usp1" || stem == "m4a1-1";
  if (suppressed) sh = {0.25, 1500, 0.018, 180, 900, 0.05, 0.12};
  // One draw per shot, up to 10% either way, shared by the crack, the body and the pitch of the
  // thump. It helps numbered variants of a gun, and the shots within the burst, to differ.
  const double v = rng.range(0.9, 1.1);
  // The layers overlap in order: the crack decays within milliseconds, the body starts half a
  // millisecond in, and the tail swells from 10 ms so that it does not mask the attack.
  s.burst(rng, at, 0.0002, 0.0025, {400, 16000}, sh.crack * v * 2.5);
  s.burst(rng, at + 0.0005, 0.001, sh.body_tau, {150, sh.body_hz}, 0.8 * v);
  s.tone(at, sh.thump_hz * v, sh.body_tau * 1.6, 0.35, sh.thump_hz * 0.6);
  s.burst(rng, at + 0.01, 0.01, sh.tail_tau, {60, sh.tail_hz}, sh.tail_gain);
  if (suppressed) s.click(rng, at + 0.004, 2600, 0.3);
}

// Reload and handling noises: one to three short clicks, some after a short scrape.
void mechanism(Signal& s, Rng& rng, std::string_view stem) {
  // One base pitch for the whole action, so its clicks sound like parts of one mechanism.
  const double hz = rng.range(1400, 3200);
  // The first match wins, so a stem with two of the keywords follows the earlier branch. The
  // scrape lasts exactly 0.14 s and the click lands where it ends.
  if (has(stem, "deploy") || has(stem, "forearm") || has(stem, "twirl") || has(stem, "silencer")) {
    s.burst(rng, 0.0, 0.04, 0.035, {800, 6000}, 0.35, 0.14);
    s.click(rng, 0.14, hz, 0.9);
  } else if (has(stem, "chain")) {
    // Six links 35 ms apart with up to 10 ms of jitter. The last one starts before 0.2 s, which
    // fits the 0.27 s buffer synthesize gives these stems.
    for (int k = 0; k < 6; ++k) s.click(rng, 0.01 + k * 0.035 + rng.range(0, 0.01), hz * rng.range(0.8, 1.3), 0.6);
  } else if (has(stem, "bolt") || has(stem, "slide") || has(stem, "pump") || has(stem, "cover") ||
             has(stem, "reloadstart")) {
    s.click(rng, 0.005, hz, 1.0);
    s.burst(rng, 0.012, 0.02, 0.03, {1000, 7000}, 0.25, 0.08);
    s.click(rng, 0.11, hz * 1.2, 0.9);
  } else {
    // Magazines, boxes and shells going out or in.
    s.burst(rng, 0.0, 0.01, 0.03, {300, 4000}, 0.3, 0.06);
    s.click(rng, 0.03, hz * 0.8, 1.0);
    s.tone(0.03, 220 * rng.range(0.9, 1.2), 0.03, 0.3);
  }
}

// Spent casings: bounces of a small ringing tube, each softer and sooner.
void casing(Signal& s, Rng& rng, std::string_view stem) {
  double hz = has(stem, "small") ? 5200 : has(stem, "sniper") ? 2600 : has(stem, "shotgun") ? 1200 : 3600;
  double tau = has(stem, "shotgun") ? 0.02 : 0.08;
  // With a first gap of 0.10 s the bounces fall at 0, 0.10, 0.165 and 0.207 s, at levels 1, 0.55,
  // 0.30 and 0.17. Even the largest gap, 0.14 s, puts the last bounce near 0.29 s, well inside the
  // 0.5 s buffer.
  double t = 0.0, gap = rng.range(0.09, 0.14), g = 1.0;
  for (int k = 0; k < 4; ++k) {
    s.ping(t, hz * rng.range(0.97, 1.03), tau, g);
    // Shotgun shells also get a dull noise thud per bounce, next to their lower and shorter ping.
    if (has(stem, "shotgun")) s.burst(rng, t, 0.0005, 0.01, {300, 3000}, g * 0.5);
    t += gap;
    gap *= 0.65;
    g *= 0.55;
  }
}

// How a material answers a hit, shared by footsteps and bullet impacts. An entry with resonances
// needs a ring_tau above zero as well; one without may leave it at 0.
struct SurfaceColour {
  Band band;
  double tau;                    // decay of the noise
  std::array<double, 3> ring{};  // resonances, 0 for none
  double ring_tau = 0.0;
  double grit = 0.0;             // number of small debris ticks
};

// Returned by value, so a caller may adjust its copy. A name without a line here falls through to
// the concrete values at the end.
SurfaceColour surface_colour(std::string_view surface) {
  if (surface == "carpet") return {{80, 900}, 0.025};
  if (surface == "cardboard") return {{150, 2200}, 0.03, {420, 760, 0}, 0.02};
  if (surface == "dirt") return {{100, 2500}, 0.035, {}, 0, 5};
  if (surface == "mud") return {{60, 1200}, 0.05, {}, 0, 2};
  if (surface == "sand") return {{400, 6000}, 0.05, {}, 0, 10};
  if (surface == "grass") return {{500, 7000}, 0.06, {}, 0, 6};
  if (surface == "foliage") return {{700, 9000}, 0.09, {}, 0, 12};
  if (surface == "glass") return {{800, 12000}, 0.02, {2900, 4700, 6900}, 0.05};
  if (surface == "metal") return {{300, 8000}, 0.025, {890, 1730, 3100}, 0.12};
  if (surface == "steel") return {{250, 7000}, 0.03, {520, 1240, 2210}, 0.2};
  if (surface == "tile") return {{400, 9000}, 0.018, {1900, 3300, 0}, 0.02};
  if (surface == "wood") return {{120, 3500}, 0.03, {210, 480, 930}, 0.04};
  return {{150, 5000}, 0.022};  // concrete
}

void surface_hit(Signal& s, Rng& rng, SurfaceColour c, double at, double gain) {
  s.burst(rng, at, 0.001, c.tau, c.band, gain);
  std::vector<double> ring;
  // Zeros are padding and are skipped. Each resonance is detuned by up to 3%, so repeated hits on
  // one surface, such as the heel and toe of a step, do not ring identically.
  for (double f : c.ring)
    if (f > 0) ring.push_back(f * rng.range(0.97, 1.03));
  // An empty list skips the call, which also keeps a ring_tau of 0 away from Resonator.
  if (!ring.empty()) s.ring_burst(rng, at, 0.004, ring, c.ring_tau, gain);
  // Debris ticks scatter from 5 ms up to four noise decays after the hit: up to 0.2 s for sand,
  // whose tau is 0.05.
  for (int k = 0; k < static_cast<int>(c.grit); ++k)
    s.burst(rng, at + rng.range(0.005, c.tau * 4), 0.0003, 0.002, {2000, 12000}, gain * rng.range(0.1, 0.3));
}

// A footstep: heel and toe, a short filtered noise burst coloured by the surface.
void footstep(Signal& s, Rng& rng, std::string_view surface) {
  const SurfaceColour c = surface_colour(surface);
  surface_hit(s, rng, c, 0.005, 1.0);
  // The toe follows 35 to 55 ms after the heel at about half the level. It is a full second hit
  // with its own draws, not an echo of the first.
  surface_hit(s, rng, c, 0.005 + rng.range(0.035, 0.055), 0.55);
}

// A bullet striking a surface: a sharp crack, then the surface's own colour and debris.
void bullet_impact(Signal& s, Rng& rng, std::string_view surface) {
  SurfaceColour c = surface_colour(surface);
  // Gives surfaces that have no debris in a footstep, such as concrete, four ticks, and raises
  // sand from 10 to 14.
  c.grit += 4;
  s.burst(rng, 0.0, 0.0002, 0.0015, {1000, 16000}, 1.0);
  surface_hit(s, rng, c, 0.0005, 0.9);
}

void shatter(Signal& s, Rng& rng, double at, int shards, double length) {
  s.burst(rng, at, 0.0003, 0.01, {1500, 16000}, 1.0);
  s.burst(rng, at, 0.002, length * 0.25, {2000, 14000}, 0.35);
  for (int k = 0; k < shards; ++k) {
    // The product of two uniform draws averages a quarter, so shards crowd towards the start and
    // thin out. Their level also falls in a straight line and reaches zero at the end of the
    // length.
    const double t = at + length * rng.uniform() * rng.uniform();
    s.ping(t, rng.range(2200, 7500), rng.range(0.02, 0.08), rng.range(0.1, 0.4) * (1.0 - (t - at) / length));
  }
}

// Flesh: a dull low thump; heads add a short crunch.
void body_hit(Signal& s, Rng& rng, std::string_view stem) {
  // "ragdoll_head1" takes both special cases: the softer, longer thud with a late rustle, and the
  // crunch for heads.
  const bool ragdoll = starts(stem, "ragdoll");
  const double g = ragdoll ? 0.7 : 1.0;
  s.burst(rng, 0.0, 0.002, ragdoll ? 0.06 : 0.04, {60, 700}, g);
  s.tone(0.0, rng.range(80, 130), 0.05, 0.6 * g, 60);
  if (has(stem, "head")) s.burst(rng, 0.002, 0.0005, 0.012, {1200, 5000}, 0.4 * g);
  if (ragdoll) s.burst(rng, 0.03, 0.02, 0.05, {300, 3000}, 0.2);
}

void whoosh(Signal& s, Rng& rng, double at, double length, double from_hz, double to_hz, double gain) {
  const usize from = samples_of(at), n = samples_of(length);
  auto& x = s.samples();
  double lp = 0.0;
  for (usize i = 0; i < n && from + i < x.size(); ++i) {
    const double u = static_cast<double>(i) / static_cast<double>(n);
    // The corner moves by equal ratios, as pitch is heard: from 600 to 2600 Hz it stands near 1249
    // Hz at the midpoint.
    const double hz = from_hz * det::pow(to_hz / from_hz, u);
    // The filter coefficient is worked out anew for each sample because the corner keeps moving;
    // the state in lp carries over, so the sweep stays smooth.
    const double a = pole(hz);
    lp = a * lp + (1.0 - a) * rng.noise();
    const double env = det::sin(det::kPi * u);
    // The squared sine starts and ends at zero and peaks in the middle, so the pass needs no extra
    // fades. Two separate draws per sample feed the swept part and a faint unfiltered hiss.
    x[from + i] += gain * env * env * (rng.noise() * 0.3 + lp * 3.0);
  }
}

// Explosions: a crack, a mid body and a long low rumble with a sub-bass thump.
void explosion(Signal& s, Rng& rng, double size, double brightness) {
  // size stretches the decay times and the debris window, while brightness only lifts the low-pass
  // corner of the mid body. A flashbang, at 0.5 and 3.0, is thus short with a 4500 Hz body,
  // against 1500 Hz for a grenade.
  s.burst(rng, 0.0, 0.0003, 0.004, {300, 16000}, 1.0);
  s.burst(rng, 0.001, 0.004, 0.12 * size, {80, 1500 * brightness}, 1.2);
  s.burst(rng, 0.005, 0.03, 0.5 * size, {20, 220}, 1.6);
  s.tone(0.0, 55, 0.25 * size, 0.9, 32);
  for (int k = 0; k < 12; ++k)
    s.burst(rng, rng.range(0.05, 0.6 * size), 0.001, 0.01, {1500, 9000}, rng.range(0.05, 0.2));
}

// A ringing ear: close tones beating against each other.
void ring(Signal& s, double hz) {
  // With hz at 3200 the second tone sits 12.8 Hz higher, which is heard as a flutter at that rate.
  // The 50 ms attack keeps the tones from starting with a click.
  s.tone(0.0, hz, 0.6, 0.5, 0, 0.05);
  s.tone(0.0, hz * 1.004, 0.6, 0.5, 0, 0.05);
  s.tone(0.0, hz * 2.01, 0.3, 0.1, 0, 0.05);
}

// ---- Ambience beds ---------------------------------------------------------------------------

// Slowly wandering gain in [lo, hi], as for gusts or swell.
class Wander {
 public:
  Wander(Rng& rng, double rate_hz, double lo, double hi) : rng_(rng), a_(pole(rate_hz)), lo_(lo), hi_(hi) {}
  double next() {
    // The first call takes this branch at once, since hold_ starts at 0; after that a new target
    // comes four times a second.
    if (--hold_ <= 0) {
      target_ = rng_.uniform();
      hold_ = static_cast<int>(kRate * 0.25);
    }
    // The one-pole filter moves towards the target, and as each target is in [0, 1) the value
    // stays there too. A low rate averages many targets, so the gain then hovers near the middle
    // and seldom gets close to lo or hi.
    v_ = a_ * v_ + (1.0 - a_) * target_;
    return lo_ + (hi_ - lo_) * v_;
  }

 private:
  Rng& rng_;
  double a_, lo_, hi_, v_ = 0.5, target_ = 0.5;
  int hold_ = 0;
};

// Makes raw ambience that is not yet loopable; synthesize asks for a second more than the loop
// needs and passes it to make_loop. Takes must be longer than half a second, because events are
// kept out of the last half second.
std::vector<double> ambience_take(std::string_view stem, Rng& rng, double seconds) {
  Signal s(seconds);
  auto& x = s.samples();
  const usize n = x.size();
  // Adds a layer of noise over the whole take. The gain wanders between lo and 1 when wander_hz is
  // above 0, and is constant otherwise.
  auto bed = [&](Band band, double gain, double wander_hz = 0.0, double lo = 1.0) {
    BandNoise noise(band, rng);
    Wander w(rng, wander_hz > 0 ? wander_hz : 1.0, lo, 1.0);
    for (usize i = 0; i < n; ++i) x[i] += gain * noise.next() * (wander_hz > 0 ? w.next() : 1.0);
  };
  auto hum = [&](double hz, double gain, int partials) {
    // A decay constant of 1e9 s keeps the level flat for the whole take, and partial k is k times
    // the pitch at 1/k of the gain.
    for (int k = 1; k <= partials; ++k) s.tone(0.0, hz * k, 1e9, gain / k, 0, 0.0, seconds);
  };
  auto events = [&](double per_second, auto&& one) {
    // Truncates, so in a 7 s take 0.6 per second gives 4 events and 0.5 gives 3. The times are
    // independent draws, so events may overlap.
    const int count = static_cast<int>(per_second * seconds);
    for (int k = 0; k < count; ++k) one(rng.range(0.0, seconds - 0.5));
  };
  auto chirp = [&](double t) {
    const double hz = rng.range(2500, 5500);
    // Three notes of 50 ms, 70 ms apart. They share a starting pitch but each rises by its own
    // ratio.
    for (int k = 0; k < 3; ++k) s.tone(t + k * 0.07, hz, 0.015, 0.15, hz * rng.range(1.2, 1.6), 0.003, 0.05);
  };
  auto drops = [&](double t) { s.burst(rng, t, 0.0002, 0.002, {2500, 12000}, rng.range(0.05, 0.2)); };
  auto crackle = [&](double t) { s.burst(rng, t, 0.0002, rng.range(0.001, 0.006), {800, 10000}, rng.range(0.1, 0.6)); };

  // The first match wins, and some stems depend on the order: "wind_forest" must be caught here,
  // "thunderstorm" before the "thunder" prefix, and "cave_waves" by its waves before the "cave"
  // prefix.
  if (starts(stem, "wind") || stem == "outdoor_wind" || stem == "blizzard") {
    const bool strong = has(stem, "strong") || stem == "blizzard";
    bed({40, strong ? 1600.0 : 700.0}, 1.0, 0.4, 0.2);
    if (has(stem, "trees") || has(stem, "forest")) bed({1500, 7000}, 0.15, 0.6, 0.0);
    if (has(stem, "drone")) hum(65, 0.2, 3);
    bed({2500, 10000}, 0.06, 0.5, 0.2);  // whistle in the gusts
    if (stem == "blizzard") bed({3000, 12000}, 0.1, 1.0, 0.3);
  } else if (starts(stem, "rain") || stem == "thunderstorm") {
    bed({1200, 9000}, stem == "rain_light" ? 0.3 : 0.6, 0.3, 0.7);
    events(stem == "rain_light" ? 15 : 40, drops);
    if (stem == "rain_urban") bed({40, 400}, 0.2);
    if (stem == "thunderstorm") bed({20, 150}, 1.2, 0.2, 0.2);
  } else if (starts(stem, "thunder")) {
    bed({20, 180}, 1.0, 0.25, 0.1);
    bed({600, 6000}, 0.12, 0.5, 0.2);  // the crackle in the roll
  } else if (has(stem, "ocean") || has(stem, "beach") || has(stem, "waves") || stem == "harbor" ||
             stem == "marina" || stem == "lake") {
    bed({60, 1800}, 1.0, 0.2, 0.15);
    if (has(stem, "seagulls") || stem == "harbor" || stem == "beach_summer")
      events(0.6, [&](double t) { s.tone(t, 1800, 0.2, 0.2, 1100, 0.02, 0.4); });
    if (stem == "marina" || stem == "harbor") hum(90, 0.05, 2);
  } else if (has(stem, "stream") || has(stem, "river") || has(stem, "waterfall")) {
    // Streams flutter at 8 Hz to suggest babbling, while waterfalls are brighter and change
    // slowly.
    bed({300, has(stem, "waterfall") ? 9000.0 : 4000.0}, 1.0, has(stem, "waterfall") ? 0.5 : 8.0, 0.4);
    if (has(stem, "birds") || has(stem, "forest")) events(1.5, chirp);
  } else if (starts(stem, "forest")) {
    bed({200, 2500}, 0.5, 0.3, 0.3);
    events(stem == "forest_birds" ? 4 : 2, chirp);
  } else if (stem == "night_crickets" || stem == "night_summer_bugs") {
    bed({100, 1500}, 0.2, 0.3, 0.5);
    const double hz = stem == "night_crickets" ? 4400 : 5600;
    // Evenly spaced pulses, twenty a second, with no random draws.
    for (double t = 0.0; t < seconds - 0.1; t += 0.05) s.tone(t, hz, 0.006, 0.3, 0, 0.002, 0.03);
  } else if (stem == "night_swamp_frogs") {
    bed({100, 1500}, 0.2, 0.3, 0.5);
    events(2, [&](double t) {
      for (int k = 0; k < 6; ++k) s.tone(t + k * 0.025, rng.range(220, 320), 0.008, 0.4, 0, 0.002, 0.02);
    });
  } else if (starts(stem, "crowd") || starts(stem, "city")) {
    // Babble: a few voice-like bands moving at syllable rate.
    for (double hz : {500.0, 1200.0, 2500.0}) bed({hz * 0.6, hz * 1.4}, 0.6, 4.0, 0.0);
    bed({30, 300}, 0.4, 0.3, 0.5);
    if (stem == "city_construction") events(3, [&](double t) { s.ping(t, 900, 0.03, 0.6); });
    if (stem == "crowd_concert") hum(110, 0.15, 4);
  } else if (starts(stem, "indoor") || starts(stem, "industrial") || stem == "subway_inside") {
    bed({60, has(stem, "fan") ? 3000.0 : 1200.0}, 0.6, 0.5, 0.8);
    hum(50, 0.25, 5);
    bed({2000, 12000}, 0.1);  // fan hiss
    if (stem == "industrial_machine" || stem == "subway_inside")
      for (double t = 0.1; t < seconds - 0.2; t += 0.5) s.burst(rng, t, 0.005, 0.05, {40, 400}, 0.6);
  } else if (stem == "cathedral" || stem == "church_interior" || stem == "hall_huge") {
    bed({40, 600}, 1.0, 0.15, 0.6);
    events(0.5, [&](double t) { s.burst(rng, t, 0.01, 0.3, {300, 2000}, 0.1); });
  } else if (starts(stem, "fire")) {
    bed({40, 500}, 0.6, 0.8, 0.5);
    events(25, crackle);
  } else if (starts(stem, "cave")) {
    bed({20, 200}, 1.0, 0.2, 0.5);
    events(1, [&](double t) { s.tone(t, rng.range(900, 1500), 0.08, 0.15); });
  } else if (stem == "underwater") {
    bed({20, 400}, 1.0, 0.3, 0.5);
    events(3, [&](double t) { s.tone(t, rng.range(400, 900), 0.02, 0.3, rng.range(1200, 2000), 0.002, 0.06); });
  } else {
    // horror_*, scifi_*: a detuned low drone under faint noise.
    const double base = has(stem, "scifi") ? 82.0 : 55.0;
    // Four steady tones, each shifted by up to 0.5%, so their beating never quite settles. A loop
    // stem with no branch above also ends up here.
    for (double r : {1.0, 1.5, 2.01, 2.997}) s.tone(0.0, base * r * rng.range(0.995, 1.005), 1e9, 0.3 / r, 0, 0.0, seconds);
    bed({200, 3000}, 0.2, 0.2, 0.2);
    bed({3000, 14000}, 0.15, 0.3, 0.3);  // air
    if (stem == "scifi_drone_flyover" || stem == "scifi_spaceship") bed({40, 800}, 0.5, 0.3, 0.1);
  }
  return x;
}

// ---- One stem --------------------------------------------------------------------------------

std::vector<double> synthesize(std::string_view stem) {
  // Seeding from the stem makes each sound repeat on every call, and separates numbered variants
  // that share a recipe.
  Rng rng(stem_seed(stem));
  if (sound_is_loop(stem)) {
    // The take is one second longer than this: half a second feeds the cross-fade, and the rest
    // leaves room for make_loop to search for its join.
    constexpr double kLoopSeconds = 6.0;
    std::vector<double> take;
    if (stem == "fast") {
      Signal s(kLoopSeconds + 1.0);
      // Borrows the recipe of "wind_strong" but not its noise, since rng was seeded with "fast".
      s.samples() = ambience_take("wind_strong", rng, kLoopSeconds + 1.0);
      take = std::move(s.samples());
    } else if (stem == "fire_loop") {
      take = ambience_take("fire_loop", rng, kLoopSeconds + 1.0);
    } else {
      take = ambience_take(stem, rng, kLoopSeconds + 1.0);
    }
    return make_loop(std::move(take), samples_of(kLoopSeconds), samples_of(0.5));
  }

  // Only a hint: the tests below pair it with "_step" or "_impact_bullet", because
  // "glass_shatter_a" has a surface as well.
  const std::string_view surface = surface_of(stem);
  // The chain below sets the buffer length and has to agree with the recipe chosen after it, since
  // anything past the end is cut. The default of 0.4 s holds, for example, the ricochet tone,
  // which ends at 0.39 s, and the disarmed tones, which end at 0.38 s.
  double length = 0.4;
  if (is_gunshot(stem)) {
    const GunClass c = gun_class(stem);
    length = c == GunClass::Sniper || c == GunClass::Shotgun ? 1.6 : c == GunClass::Pistol || c == GunClass::Smg ? 0.8 : 1.1;
  } else if (starts(stem, "hegrenade") || stem == "c4_explode1") {
    length = stem == "c4_explode1" ? 4.0 : 3.0;
  } else if (starts(stem, "flashbang") || starts(stem, "molotov_detonate") || stem == "smoke_detonate" ||
             stem == "sg_explode" || stem == "flash_ring" || stem == "he_ring") {
    length = 2.0;
  } else if (starts(stem, "glass_shatter") || stem == "c4_disarm" || stem == "kill_bass") {
    length = 1.0;
  } else if (!surface.empty() && has(stem, "_step")) {
    length = 0.25;
  } else if (has(stem, "clip") || has(stem, "bolt") || has(stem, "slide") || has(stem, "deploy") ||
             has(stem, "pump") || has(stem, "shell") || has(stem, "cover") || has(stem, "box") ||
             has(stem, "forearm") || has(stem, "silencer") || has(stem, "chain") || has(stem, "reload") ||
             has(stem, "twirl")) {
    // "knife_deploy1" gets 0.27 s here too, through the word "deploy", although its sound comes
    // from the knife recipe; its 0.25 s scrape just fits.
    length = starts(stem, "shell_") ? 0.5 : 0.27;
  }
  Signal s(length);

  // The first match wins again, and what matches nothing becomes a reload noise at the end. A new
  // stem therefore needs its own branch placed before any wider prefix that would catch it.
  if (is_gunshot(stem)) {
    if (stem == "famas-burst") {
      // Three full shots at 0, 75 and 150 ms, with tails that overlap in the 1.1 s buffer.
      for (int k = 0; k < 3; ++k) gunshot(s, rng, stem, k * 0.075);
    } else {
      gunshot(s, rng, stem, 0.0);
    }
  } else if (starts(stem, "shell_")) {
    casing(s, rng, stem);
  } else if (!surface.empty() && has(stem, "_step")) {
    footstep(s, rng, surface);
  } else if (!surface.empty() && has(stem, "_impact_bullet")) {
    bullet_impact(s, rng, surface);
  } else if (starts(stem, "glass_shatter")) {
    shatter(s, rng, 0.0, stem == "glass_shatter_a" ? 40 : 60, 0.9);
  } else if (starts(stem, "ric_conc")) {
    bullet_impact(s, rng, "concrete");
    s.tone(0.01, rng.range(3800, 4600), 0.12, 0.35, rng.range(1500, 2000), 0.01, 0.38);
  } else if (starts(stem, "chest") || starts(stem, "head") || starts(stem, "limb") || starts(stem, "ragdoll")) {
    // Must be singled out inside this branch, since it begins with "head" and would otherwise get
    // the flesh thud.
    if (stem == "headshot_dink") {
      s.ping(0.0, 2300, 0.15, 1.0);
    } else {
      body_hit(s, rng, stem);
    }
  } else if (starts(stem, "whiz")) {
    whoosh(s, rng, 0.0, 0.35, rng.range(2800, 3600), rng.range(900, 1300), 1.0);
  } else if (starts(stem, "crack_")) {
    // A passing bullet's N-wave: a jump, a ramp through zero and a jump back, then its echo.
    const usize n = samples_of(rng.range(0.0012, 0.0018));
    // Written straight into the buffer without a bounds check: at 44100 Hz the wave has at most 79
    // samples, so with the offset it stays far inside 0.4 s. The offset of 10 puts the first jump
    // near the end of the 13-sample fade-in, which leaves it at 10/13 of its height instead of
    // wiping it out.
    for (usize i = 0; i < n; ++i) s.samples()[10 + i] += 1.0 - 2.0 * static_cast<double>(i) / static_cast<double>(n);
    s.burst(rng, 0.003, 0.002, 0.04, {800, 8000}, 0.15);
  } else if (starts(stem, "hegrenade") || stem == "c4_explode1") {
    explosion(s, rng, stem == "c4_explode1" ? 1.6 : 1.0, 1.0);
  } else if (starts(stem, "flashbang")) {
    explosion(s, rng, 0.5, 3.0);
  } else if (starts(stem, "molotov_detonate")) {
    shatter(s, rng, 0.0, 25, 0.6);
    s.burst(rng, 0.03, 0.08, 0.4, {40, 900}, 1.2);
  } else if (stem == "smoke_detonate" || stem == "sg_explode") {
    s.burst(rng, 0.0, 0.0005, 0.01, {200, 5000}, 1.0);
    s.burst(rng, 0.01, 0.1, 0.5, {2500, 14000}, 0.6);
  } else if (stem == "flash_ring") {
    ring(s, 3200);
  } else if (stem == "he_ring") {
    ring(s, 2600);
  } else if (stem == "he_bounce-1") {
    s.burst(rng, 0.0, 0.001, 0.015, {100, 1500}, 0.8);
    s.ping(0.0, 1500, 0.06, 0.6);
  } else if (stem == "molotov_tick") {
    s.click(rng, 0.0, 3000, 1.0);
    s.burst(rng, 0.01, 0.02, 0.05, {500, 6000}, 0.3);
  } else if (stem == "pinpull") {
    s.click(rng, 0.0, 2400, 1.0);
    s.ping(0.02, 3100, 0.05, 0.4);
  } else if (stem == "throw") {
    whoosh(s, rng, 0.0, 0.3, 500, 2500, 1.0);
  } else if (stem == "c4_beep1") {
    s.tone(0.0, 2600, 0.04, 1.0, 0, 0.002, 0.12);
  } else if (stem == "c4_click") {
    s.click(rng, 0.0, 1900, 1.0);
  } else if (stem == "c4_plant") {
    for (int k = 0; k < 3; ++k) s.tone(k * 0.11, 1750, 0.03, 0.8, 0, 0.002, 0.08);
    s.click(rng, 0.33, 1600, 0.7);
  } else if (stem == "c4_disarm") {
    // Six clicks about 0.15 s apart with jitter; the last starts by 0.81 s, inside the 1 s buffer.
    for (int k = 0; k < 6; ++k) s.click(rng, 0.02 + k * 0.15 + rng.range(0, 0.04), rng.range(1500, 2600), 0.8);
  } else if (stem == "c4_disarmed") {
    s.tone(0.0, 1320, 0.08, 0.8, 0, 0.003, 0.15);
    // The second tone is a fifth higher (1980 to 1320 is 3 to 2) and starts 10 ms after the first
    // has ended.
    s.tone(0.16, 1980, 0.1, 0.8, 0, 0.003, 0.22);
  } else if (stem == "kill_bass") {
    s.tone(0.0, 75, 0.25, 1.0, 42, 0.004);
    s.tone(0.0, 150, 0.12, 0.35, 84, 0.004);
  } else if (starts(stem, "knife")) {
    if (has(stem, "slash")) {
      whoosh(s, rng, 0.0, 0.25, 600, 2600, 1.0);
    } else if (has(stem, "deploy")) {
      s.burst(rng, 0.0, 0.03, 0.06, {4000, 12000}, 0.6, 0.25);
      s.ping(0.02, 3400, 0.08, 0.3);
    } else if (has(stem, "hitwall")) {
      s.ping(0.0, 1900, 0.06, 1.0);
      s.burst(rng, 0.0, 0.0005, 0.01, {1000, 10000}, 0.6);
    } else {
      // The swing comes first and the hit lands at 0.1 s, just before the swing has died away.
      whoosh(s, rng, 0.0, 0.12, 900, 2200, 0.5);
      s.burst(rng, 0.1, 0.002, 0.04, {60, 800}, 1.0);
      s.tone(0.1, 110, 0.05, 0.5, 70);
    }
  } else if (starts(stem, "land") || stem == "impact") {
    s.burst(rng, 0.0, 0.002, 0.05, {40, 900}, 1.0);
    s.tone(0.0, 70, 0.07, 0.7, 45);
    for (int k = 0; k < 3; ++k) s.click(rng, rng.range(0.02, 0.12), rng.range(1800, 3200), 0.15);
  } else if (stem == "jump") {
    s.burst(rng, 0.0, 0.03, 0.05, {300, 2500}, 0.6);
    surface_hit(s, rng, surface_colour("concrete"), 0.0, 0.5);
  } else if (stem == "weapon_pickup") {
    s.burst(rng, 0.0, 0.02, 0.05, {400, 3000}, 0.3);
    for (int k = 0; k < 3; ++k) s.click(rng, 0.03 + k * 0.06, rng.range(1500, 2800), 0.9);
  } else if (stem == "zoom") {
    s.click(rng, 0.0, 2900, 1.0);
    whoosh(s, rng, 0.01, 0.12, 1500, 3000, 0.3);
    s.click(rng, 0.13, 3300, 0.7);
  } else if (starts(stem, "dryfire")) {
    s.click(rng, 0.0, stem == "dryfire_pistol" ? 3100 : 2300, 1.0);
  } else {
    mechanism(s, rng, stem);
  }
  // Recipes may be cut off by the buffer, and this is what hides the cut. The fade-in is only 13
  // samples at 44100 Hz, to spare the sharp attacks.
  s.fade(0.0003, std::min(0.05, length * 0.2));
  // samples() returns a reference, so without the move the whole buffer would be copied.
  return std::move(s.samples());
}

// Ogg packets into pages, appended to `out`.
void append_pages(ogg_stream_state& os, std::vector<u8>& out, bool flush) {
  // The page only points into memory owned by the stream, so its bytes are copied before the next
  // call. Without flush, libogg hands out a page once enough data has gathered; with it, whatever
  // is waiting goes out.
  ogg_page page;
  while (flush ? ogg_stream_flush(&os, &page) : ogg_stream_pageout(&os, &page)) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
  }
}

// Largest magnitude as a linear value, 0 for empty input.
double peak_of(std::span<const f32> s) {
  double m = 0.0;
  for (f32 v : s) m = std::max(m, static_cast<double>(std::fabs(v)));
  return m;
}

}  // namespace sounds_detail

using namespace sounds_detail;

std::span<const std::string_view> sound_stems() { return kStems; }

// Order matters here: "headshot_dink" must be caught before the "head" prefix sends it to
// "impacts". What matches nothing goes to "weapons", including an unknown stem, since no check
// against kStems is made.
std::string_view sound_folder(std::string_view stem) {
  if (is_ambience(stem)) return "ambience";
  const std::string_view surface = surface_of(stem);
  if (!surface.empty() && has(stem, "_step")) return "player/footsteps";
  if ((!surface.empty() && has(stem, "_impact_bullet")) || starts(stem, "glass_shatter") || starts(stem, "ric_"))
    return "impacts/surface";
  if (starts(stem, "c4_")) return "bomb";
  if (stem == "headshot_dink" || stem == "kill_bass") return "feedback";
  if (starts(stem, "whiz_") || starts(stem, "crack_")) return "flyby";
  if (starts(stem, "hegrenade") || starts(stem, "flashbang") || starts(stem, "he_") || starts(stem, "molotov") ||
      stem == "flash_ring" || stem == "pinpull" || stem == "throw" || stem == "smoke_detonate" ||
      stem == "sg_explode" || stem == "fire_loop")
    return "grenades";
  if (starts(stem, "chest") || starts(stem, "head") || starts(stem, "limb") || starts(stem, "ragdoll"))
    return "impacts";
  if (starts(stem, "land") || stem == "jump" || stem == "impact" || stem == "fast" || stem == "weapon_pickup")
    return "player";
  return "weapons";
}

// For example, "metal_step1" becomes "sounds/player/footsteps/metal_step1.ogg".
std::string sound_path(std::string_view stem) { return fmt::format("sounds/{}/{}.ogg", sound_folder(stem), stem); }

// Decides more than playback: it selects the looping path in synthesize, the lower peak in
// synthesize_sound and the rotated variants in build_sound_ogg.
bool sound_is_loop(std::string_view stem) { return is_ambience(stem) || stem == "fast" || stem == "fire_loop"; }

std::span<const FixedPeak> fixed_peaks() { return kFixedPeaks; }

// No value means that the stem has no required level and build_sound_ogg encodes it once.
std::optional<f32> fixed_peak(std::string_view stem) {
  for (const FixedPeak& p : kFixedPeaks)
    if (p.stem == stem) return p.peak_dbfs;
  return std::nullopt;
}

std::vector<f32> synthesize_sound(std::string_view stem) {
  // An empty result is the signal for an unknown stem, which build_sound_ogg turns into an error.
  if (std::ranges::find(kStems, stem) == std::end(kStems)) return {};
  std::vector<double> x = synthesize(stem);
  double m = 0.0;
  for (double v : x) m = std::max(m, std::fabs(v));
  std::vector<f32> out(x.size());
  // Beds sit below full scale; everything else peaks at 1 before encoding.
  const double peak = sound_is_loop(stem) ? 0.5 : 1.0;
  // Scales by the largest magnitude; a silent signal has m = 0 and is written as zeros instead of
  // being divided by it.
  for (usize i = 0; i < x.size(); ++i) out[i] = static_cast<f32>(m > 0 ? x[i] * peak / m : 0.0);
  return out;
}

std::expected<std::vector<u8>, std::string> encode_vorbis(std::span<const f32> samples, u32 serial) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  // Variable bit rate at quality 0.5, one channel. On failure only vi has been set up, so it alone
  // is cleared.
  if (vorbis_encode_init_vbr(&vi, 1, kSoundRate, 0.5f) != 0) {
    vorbis_info_clear(&vi);
    return std::unexpected(std::string("the Vorbis encoder refused mono 44100 Hz"));
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  // The mask keeps the serial within the positive range of the int that libogg takes.
  ogg_stream_init(&os, static_cast<int>(serial & 0x7FFFFFFF));

  std::vector<u8> out;
  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  // The three header packets must come first in the stream, and flushing here makes the audio
  // start on a new page.
  append_pages(os, out, true);

  auto drain = [&] {
    // Takes out each block the encoder has ready; one block can yield several packets or none,
    // hence the inner loop. Called after each chunk, so the pages grow as the input is fed.
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&vd, &packet)) {
        ogg_stream_packetin(&os, &packet);
        append_pages(os, out, false);
      }
    }
  };
  constexpr usize kChunk = 4096;
  for (usize at = 0; at < samples.size(); at += kChunk) {
    const usize n = std::min(kChunk, samples.size() - at);
    // Asks for room for n samples and fills it before reporting the same n as written; the last
    // chunk may be shorter.
    float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
    std::copy_n(samples.data() + at, n, buffer[0]);
    vorbis_analysis_wrote(&vd, static_cast<int>(n));
    drain();
  }
  // A zero count marks the end of input, so the encoder releases its final blocks. The drain and
  // the flush after it are both needed, or the end of the sound would stay in the buffers.
  vorbis_analysis_wrote(&vd, 0);  // the end of the stream
  drain();
  append_pages(os, out, true);
  // The block goes before the analysis state it belongs to, and vi goes last because vd was set up
  // from it.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

std::expected<std::vector<f32>, std::string> decode_sound(std::span<const u8> bytes) {
  auto decoder = torvu::sound::Decoder::create(torvu::sound::DataSource::memory({bytes.begin(), bytes.end()}));
  if (!decoder) return std::unexpected(decoder.error().to_string());
  // The encoder above writes mono, and the peak search reads the samples as one channel, so other
  // layouts are refused.
  if (decoder->channel_count() != 1) return std::unexpected(fmt::format("{} channels", decoder->channel_count()));
  std::vector<f32> out;
  out.reserve(decoder->channel_duration_in_samples());
  // A full read means that more may follow; any other count ends the loop.
  while (decoder->read_samples_into(out, 65536) == 65536) {
  }
  return out;
}

f32 peak_dbfs(std::span<const f32> samples) {
  const double m = peak_of(samples);
  // Converts to decibels through natural logarithms: a peak of 0.5 gives about -6.02. Silence has
  // no logarithm and is reported as -1000.
  return m > 0 ? static_cast<f32>(20.0 * det::log(m) / det::log(10.0)) : -1000.0f;
}

std::expected<std::vector<u8>, std::string> build_sound_ogg(std::string_view stem) {
  std::vector<f32> x = synthesize_sound(stem);
  if (x.empty()) return std::unexpected(fmt::format("no sound is made for the stem \"{}\"", stem));
  // Derived from the stem, so rebuilding a sound keeps its serial and different stems are unlikely
  // to share one.
  const u32 serial = static_cast<u32>(stem_seed(stem));
  const std::optional<f32> target = fixed_peak(stem);
  // Without a target the first encoding is final, and its decoded peak is wherever the codec
  // leaves it.
  if (!target) return encode_vorbis(x, serial);

  // The codec quantises levels: its decoded peak moves in small jumps, not smoothly with the
  // input's gain. Variants of the same sound (one-shots delayed by a few samples, loops started
  // at another smooth point) land on different peaks; the gain follows the average ratio seen,
  // and the variant closest to the target is kept.
  const double want = det::pow(10.0, *target / 20.0);
  std::vector<usize> offsets;
  if (sound_is_loop(stem)) {
    std::vector<std::pair<f32, usize>> smooth;
    // Samples every 97th position, which spreads the starting points and keeps the list short.
    // Sorting puts the smallest steps first, so that a rotated loop begins and ends where the wave
    // barely moves.
    for (usize i = 1; i < x.size(); i += 97) smooth.push_back({std::fabs(x[i] - x[i - 1]), i});
    std::sort(smooth.begin(), smooth.end());
    // Offset 0, the unrotated loop, is tried first.
    offsets.push_back(0);
    for (usize i = 0; i < smooth.size() && offsets.size() < 160; ++i) offsets.push_back(smooth[i].second);
  } else {
    // Up to 59 samples of leading silence, about 1.3 ms at 44100 Hz.
    for (usize k = 0; k < 60; ++k) offsets.push_back(k);
  }
  std::vector<u8> best;
  double best_error = 1e9, log_ratio_sum = 0.0;
  constexpr double kGoodEnough = 0.004;  // dB
  // Both lists start with offset 0, so at least one attempt is made. If no variant comes within
  // the limit, the closest one is still returned without an error.
  for (usize attempt = 0; attempt < offsets.size() && best_error > kGoodEnough; ++attempt) {
    // The mean of the logarithms is a geometric mean of decoded peak over gain. For "rain_light"
    // the target is about 0.0085 and the loop peaks at 0.5, so the first try lands near half the
    // target; the ratio of about 0.5 then doubles the next gain to about 0.017.
    const double gain = want / (attempt == 0 ? 1.0 : det::exp(log_ratio_sum / static_cast<double>(attempt)));
    const usize k = offsets[attempt];
    std::vector<f32> variant;
    variant.reserve(x.size() + k);
    if (sound_is_loop(stem)) {
      // Rotating changes where the file starts but not what is heard when it repeats, because the
      // loop's end already runs on into its start.
      for (usize i = 0; i < x.size(); ++i) variant.push_back(static_cast<f32>(x[(i + k) % x.size()] * gain));
    } else {
      variant.assign(k, 0.0f);
      for (f32 v : x) variant.push_back(static_cast<f32>(v * gain));
    }
    auto bytes = encode_vorbis(variant, serial);
    if (!bytes) return bytes;
    auto decoded = decode_sound(*bytes);
    if (!decoded) return std::unexpected(decoded.error());
    const double got = peak_of(*decoded);
    // Has to come before the logarithms below, which need a positive peak.
    if (got <= 0) return std::unexpected(fmt::format("\"{}\" decodes to silence", stem));
    // Added after the gain was used, so the sum holds exactly as many ratios as the next attempt
    // divides by.
    log_ratio_sum += det::log(got / gain);
    const double error = std::fabs(20.0 * det::log(got / want) / det::log(10.0));
    // The bytes are not needed after this, so the best candidate is moved, not copied.
    if (error < best_error) best_error = error, best = std::move(*bytes);
  }
  return best;
}

}  // namespace varlen::tools
