/*
 * Builds the sound part of the data set once, decodes its .ogg files into memory and checks the
 * samples against fixed expectations. Tests on the SoundFiles fixture share that one decoded map,
 * which is filled before the first of them runs and only read afterwards. The plain Sounds tests
 * need no files: they check the stem list, the path listing and that building a sound is
 * repeatable. A stem leads to its samples through sound_path, so the paths the data tool writes
 * and the paths sound_path gives must agree. Durations are compared as sample counts at 44100 Hz.
 */
#include "varlen-tools/sounds.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "support/import_helper.hpp"
#include "torvu-core/io.hpp"
#include "torvu-sound/data_source.hpp"
#include "torvu-sound/decoder.hpp"
#include "varlen-tools-test/made_data.hpp"
#include "varlen-tools/data_set.hpp"

namespace varlen::tools {
namespace {

// One decoded file. The tests take samples.size() / 44100 as its length in seconds, which holds
// only for one channel at that rate; AreMonoAt44100HzAndNotSilent checks both.
struct DecodedSound {
  usize channels = 0;
  usize rate = 0;
  std::vector<f32> samples;
};

// Every sound file, as the data tool writes it, read back through the engine's decoder.
class SoundFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Comes first because place_data_set and load_file below use the relative folder "data", which
    // must resolve inside the scratch working folder.
    scratch_ = new test_support::ScratchDataFolder;
    const DataPart parts[] = {DataPart::Sounds};
    auto written = test::place_data_set("data", parts);
    ASSERT_TRUE(written) << written.error();
    decoded_ = new std::map<std::string, DecodedSound>;
    for (const DataFile& f : *written) {
      // The part also holds each sound's registry side file (.meta), which is no sound.
      if (!f.path.ends_with(".ogg")) continue;
      auto bytes = torvu::io::load_file(std::filesystem::path("data") / f.path);
      ASSERT_TRUE(bytes) << f.path;
      auto decoder = torvu::sound::Decoder::create(torvu::sound::DataSource::memory(std::move(*bytes)));
      ASSERT_TRUE(decoder) << f.path << ": " << decoder.error().to_string();
      DecodedSound d{decoder->channel_count(), decoder->sample_rate(), {}};
      // A full block of 65536 means there may be more, and a shorter one ends the loop. A file of
      // exactly 131072 samples therefore takes a third call that brings nothing.
      while (decoder->read_samples_into(d.samples, 65536) == 65536) {
      }
      (*decoded_)[f.path] = std::move(d);
    }
  }
  static void TearDownTestSuite() {
    delete decoded_;
    delete scratch_;
  }
  // Throws std::out_of_range for a stem whose path was not written, so a mistyped stem fails its
  // test instead of reading an empty sound.
  static const DecodedSound& file(std::string_view stem) { return decoded_->at(sound_path(stem)); }

  static inline test_support::ScratchDataFolder* scratch_ = nullptr;
  static inline std::map<std::string, DecodedSound>* decoded_ = nullptr;
};

// Largest absolute sample value; 0 for an empty vector.
f32 sound_peak(const std::vector<f32>& s) {
  f32 m = 0;
  for (f32 v : s) m = std::max(m, std::fabs(v));
  return m;
}

TEST(Sounds, EveryStemOnceInAFolderTheGamePlaysFrom) {
  const auto stems = sound_stems();
  EXPECT_EQ(stems.size(), 408u);
  std::set<std::string_view> unique(stems.begin(), stems.end());
  // The set drops repeats, so equal sizes prove that no stem is listed twice.
  EXPECT_EQ(unique.size(), stems.size());
  const std::set<std::string_view> folders = {"weapons", "player",   "player/footsteps", "impacts", "impacts/surface",
                                              "grenades", "bomb",    "feedback",         "flyby",   "ambience"};
  for (std::string_view stem : stems) {
    EXPECT_GE(stem.size(), 4u) << stem;
    EXPECT_LE(stem.size(), 24u) << stem;
    EXPECT_TRUE(folders.contains(sound_folder(stem))) << stem;
  }
  // Paths the game names outright.
  for (std::string_view path :
       {"sounds/grenades/throw.ogg", "sounds/player/fast.ogg", "sounds/player/impact.ogg", "sounds/bomb/c4_beep1.ogg",
        "sounds/weapons/zoom.ogg", "sounds/grenades/fire_loop.ogg", "sounds/player/footsteps/concrete_step1.ogg",
        "sounds/impacts/surface/glass_shatter_a.ogg", "sounds/impacts/ragdoll_head1.ogg", "sounds/flyby/crack_2.ogg",
        "sounds/feedback/kill_bass.ogg", "sounds/ambience/outdoor_wind.ogg", "sounds/weapons/shell_rifle_1.ogg",
        "sounds/player/land3.ogg", "sounds/grenades/molotov_tick.ogg", "sounds/weapons/knife_hitwall1.ogg"})
    EXPECT_EQ(std::ranges::count(stems, path, [](std::string_view s) { return sound_path(s); }), 1) << path;
  const DataPart parts[] = {DataPart::Sounds};
  const std::vector<std::string> paths = data_set_paths(parts);
  EXPECT_EQ(std::ranges::count_if(paths, [](const std::string& p) { return p.ends_with(".ogg"); }),
            static_cast<std::ptrdiff_t>(stems.size()));
  // With 408 stems this is 816 paths, 408 of them .ogg by the check above, which leaves one other
  // file for each sound.
  EXPECT_EQ(paths.size(), 2 * stems.size()) << "each sound with its side file";
  // Stems are case sensitive: "awp1" is a sound, "AWP1" is unknown and gives an empty result.
  EXPECT_TRUE(synthesize_sound("AWP1").empty());
}

TEST_F(SoundFiles, AreMonoAt44100HzAndNotSilent) {
  // The map is keyed by path, so two stems sharing a path would collapse into one entry and show
  // up here as a smaller size.
  ASSERT_EQ(decoded_->size(), sound_stems().size());
  for (std::string_view stem : sound_stems()) {
    SCOPED_TRACE(std::string(stem));
    const DecodedSound& d = file(stem);
    EXPECT_EQ(d.channels, 1u);
    EXPECT_EQ(d.rate, 44100u);
    // 441 samples are 10 ms, and a peak of 0.005 is about -46 dBFS.
    EXPECT_GT(d.samples.size(), 441u);
    EXPECT_GT(sound_peak(d.samples), 0.005f);
  }
}

TEST_F(SoundFiles, FixedRowsHaveTheirPeaks) {
  for (const FixedPeak& row : fixed_peaks()) {
    // Measured on the decoded samples, so whatever encoding does to the peak has to fit in the
    // tolerance too: 0.01 dB is about 0.12 % in amplitude.
    const f32 measured = peak_dbfs(file(row.stem).samples);
    EXPECT_NEAR(measured, row.peak_dbfs, 0.01f) << row.stem;
  }
}

// A loop's last sample runs on into its first: the step across the join is no larger than the
// file's mean step.
TEST_F(SoundFiles, LoopsAreSeamless) {
  int loops = 0;
  for (std::string_view stem : sound_stems()) {
    if (!sound_is_loop(stem)) continue;
    ++loops;
    const std::vector<f32>& s = file(stem).samples;
    double mean = 0.0;
    for (usize i = 1; i < s.size(); ++i) mean += std::fabs(s[i] - s[i - 1]);
    // n samples have n - 1 steps between them, so a loop needs at least two samples. For 0, 0.2,
    // 0.1 the steps are 0.2 and 0.1, the mean is 0.15, and the join from 0.1 back to 0 passes with
    // 0.1.
    mean /= static_cast<double>(s.size() - 1);
    EXPECT_LE(std::fabs(s.front() - s.back()), mean) << stem;
  }
  // Keeps the test from passing with nothing checked, should sound_is_loop stop recognising loops.
  EXPECT_GT(loops, 60);
}

// Each reload step ends before the next one starts.
TEST_F(SoundFiles, ReloadStepsEndBeforeTheNextStep) {
  struct Step {
    std::string_view stem;
    // Seconds from the start of this step to the start of the next. A gap of 0.6 allows fewer than
    // 26460 samples.
    double gap_s;
  };
  for (const Step& step : {Step{"usp_clipout", 0.6}, Step{"clipin1", 0.5}, Step{"de_clipout", 0.9},
                           Step{"de_clipin", 0.7}, Step{"mp5_clipout", 0.9}, Step{"mp5_clipin", 0.7},
                           Step{"m3_insertshell", 0.3}, Step{"m4a1_clipout", 1.0}, Step{"m4a1_clipin", 0.7},
                           Step{"awp_clipout", 1.1}, Step{"awp_clipin", 1.2}})
    EXPECT_LT(file(step.stem).samples.size(), step.gap_s * 44100) << step.stem;
}

// Each family sounds like what it is: shots start at once and ring on, footsteps are short,
// the bomb beep is a tone.
TEST_F(SoundFiles, FamiliesHaveTheirShapes) {
  // Time in seconds of the first sample that reaches half the peak. An empty sound gives 1e9,
  // which fails any upper limit.
  auto first_peak_s = [](const std::vector<f32>& s) {
    const f32 m = sound_peak(s);
    for (usize i = 0; i < s.size(); ++i)
      if (std::fabs(s[i]) >= m * 0.5f) return i / 44100.0;
    return 1e9;
  };
  // Root mean square over samples from..to. The sum stops at the end of the file but the divisor
  // stays the whole window, so missing samples count as silence: a file ending halfway through the
  // window reads lower by a factor of about 1.4.
  auto rms = [](const std::vector<f32>& s, usize from, usize to) {
    double e = 0;
    for (usize i = from; i < std::min(to, s.size()); ++i) e += double(s[i]) * s[i];
    return std::sqrt(e / std::max<usize>(1, to - from));
  };
  for (std::string_view shot : {"ak47-2", "awp1", "deagle-1", "m3-1", "p90-1", "usp_unsil-1"}) {
    const std::vector<f32>& s = file(shot).samples;
    EXPECT_LT(first_peak_s(s), 0.01) << shot;
    // Samples 4410 to 8820 are the stretch from 0.1 s to 0.2 s, well after the onset checked
    // above.
    EXPECT_GT(rms(s, 4410, 8820), 0.002) << shot << ": no tail";
  }
  for (std::string_view step : {"concrete_step1", "metal_step2", "grass_step3", "carpet_step1"})
    EXPECT_LT(file(step).samples.size(), 0.3 * 44100) << step;
  // Zero crossings of the beep give its pitch.
  const std::vector<f32>& beep = file("c4_beep1").samples;
  int crossings = 0;
  // A tone crosses zero twice a period, hence the 2.0 in the divisor below. At 2600 Hz, 2000
  // samples (45 ms) give about 236 crossings; one crossing more or less moves the result by 11 Hz,
  // so the tolerance is about nine crossings.
  for (usize i = 1; i < 2000; ++i) crossings += (beep[i - 1] < 0) != (beep[i] < 0);
  EXPECT_NEAR(crossings / (2.0 * 2000 / 44100.0), 2600.0, 100.0);
  // A metal footstep rings on longer than a carpet one.
  auto tail = [&](std::string_view stem) {
    const std::vector<f32>& s = file(stem).samples;
    return rms(s, 2646, 4410) / rms(s, 0, 2646);
  };
  EXPECT_GT(tail("metal_step1"), tail("carpet_step1"));
}

// Builds each sound twice in one process, so state carried over from the first build, such as a
// random generator that is not reseeded, would show as differing bytes.
TEST(Sounds, SameBytesTwice) {
  for (std::string_view stem : {"awp1", "c4_click", "fire_campfire"}) {
    auto a = build_sound_ogg(stem);
    auto b = build_sound_ogg(stem);
    ASSERT_TRUE(a && b) << stem;
    EXPECT_EQ(*a, *b) << stem;
  }
}

}  // namespace
}  // namespace varlen::tools
