// The loudness table generated from the data set's sounds.
#include "client/audio/audio_gains.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "varlen-tools/sounds.hpp"

namespace varlen::client {
namespace {

// Checks the generated loudness table by sample rows, by rules that hold for the whole table, and
// by what the lookups do with paths and unknown names. Gain and peak belong together: peak + 20 *
// log10(gain) is the level a sound is brought to, as with awp1, where 1.0597 - 4.060 gives -3.
TEST(AudioGains, TheLevelledRowsAreTheirFixedNumbers) {
  struct Row {
    std::string_view stem;
    float gain, peak;
  };
  for (const Row& r : {Row{"awp1", 0.6266f, 1.0597f}, Row{"ak47-2", 0.6158f, 1.2111f},
                       Row{"usp1", 0.7080f, 0.9994f}, Row{"zoom", 1.3028f, -12.2977f},
                       Row{"c4_beep1", 0.7203f, -11.1501f}, Row{"c4_click", 0.2941f, -14.3700f},
                       Row{"hegrenade-3", 1.0219f, -0.1883f}, Row{"flashbang-2", 0.3580f, 4.9217f},
                       Row{"rain_light", 6.6371f, -41.4396f}, Row{"sg550-1", 0.0425f, 2.4272f},
                       Row{"shell_rifle_1", 0.1128f, -0.0450f}, Row{"wind", 0.0937f, -4.4358f},
                       Row{"headshot_dink", 0.1688f, -0.5462f}, Row{"kill_bass", 0.1758f, 3.0976f},
                       Row{"weapon_pickup", 0.7691f, -8.7201f}, Row{"land1", 0.3047f, 0.3220f}}) {
    // The tolerance is half of the last digit written above.
    EXPECT_NEAR(audio_gain(r.stem), r.gain, 0.00005f) << r.stem;
    EXPECT_NEAR(audio_peak_dbfs(r.stem), r.peak, 0.00005f) << r.stem;
  }
}

TEST(AudioGains, EveryStemOfTheDataSetHasAWholeTargetAndASafeGain) {
  std::set<std::string> table, data;
  for (const AudioGainRow& row : audio_gain_rows()) {
    table.insert(std::string(row.stem));
    // The lookup must return this very row, so a stem listed twice fails for one of its two rows.
    EXPECT_EQ(find_audio_gain_row(row.stem), &row);
    const double target = row.peak_dbfs + 20.0 * std::log10(row.gain);
    EXPECT_LT(std::fabs(target - std::round(target)), 0.01) << row.stem;
    EXPECT_GE(std::round(target), -25.0) << row.stem;
    EXPECT_LE(std::round(target), 0.0) << row.stem;
    // One-shots may be started at twice their gain; above 4 a start stops the program.
    if (tools::sound_folder(row.stem) != "ambience") {
      EXPECT_LE(row.gain, 2.0f) << row.stem;
    }
  }
  for (std::string_view stem : tools::sound_stems()) data.insert(std::string(stem));
  EXPECT_EQ(table.size(), 408u);
  // Equality works both ways: a sound without a row fails, and so does a row without a sound.
  EXPECT_EQ(table, data);
  EXPECT_LE(2.0f * audio_gain("c4_explode1"), 4.0f);
}

TEST(AudioGains, PathsGiveTheirStem) {
  // One ".ogg" at most is cut off, and a path that ends in a slash has an empty stem.
  EXPECT_EQ(sound_stem_of_path("data/sounds/weapons/zoom.ogg"), "zoom");
  EXPECT_EQ(sound_stem_of_path("data/sounds/weapons/zoom"), "zoom");
  EXPECT_EQ(sound_stem_of_path("zoom.ogg.ogg"), "zoom.ogg");
  EXPECT_EQ(sound_stem_of_path("dir/"), "");
}

TEST(AudioGainsDeathTest, AnUnknownStemStopsTheProgram) {
  // Lookups are exact: case, ending, folder and the empty name all count as unknown.
  for (std::string_view stem : {"AWP1", "awp1.ogg", "weapons/awp1", ""}) {
    const std::string quoted = "\"" + std::string(stem) + "\"";
    EXPECT_DEATH(audio_gain(stem), "\\[PANIC\\].*audio_gain: unknown sound stem " + quoted +
                                       " — add the .ogg to data/sounds/ or fix the caller");
    EXPECT_DEATH(audio_peak_dbfs(stem), "audio_peak_dbfs: unknown sound stem " + quoted);
  }
}

}  // namespace
}  // namespace varlen::client
