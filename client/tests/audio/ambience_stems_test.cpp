// The ambience stems: the ".ogg" names of the ambience folder.
#include "client/audio/ambience_stems.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

namespace varlen::client {
namespace {

// Runs the ambience folder scan over real files in a temporary folder that AmbienceFolder makes
// and removes. list_available_stems gives the whole sorted list, while next_ambience_stem takes
// one step of a directory listing that the caller holds.
class AmbienceFolder {
 public:
  AmbienceFolder() {
    static int counter = 0;
    root_ = std::filesystem::temp_directory_path() /
            ("varlen-stems-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(root_);
  }
  ~AmbienceFolder() {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  void file(const std::string& name) const { std::ofstream(root_ / name) << "x"; }
  const std::filesystem::path& path() const { return root_; }

 private:
  std::filesystem::path root_;
};

TEST(AmbienceStems, OnlyExactOggEndingsWhateverTheFolderOrder) {
  AmbienceFolder folder;
  // The ending is matched by case and at the very end of the name. A bare ".ogg" gives the empty
  // stem, and the name that is not UTF-8 is left out.
  for (const char* name :
       {"wind.ogg", "notes.txt", "RAIN.OGG", "rain.ogg", "rain.ogg.bak", ".ogg", "\xff\xfe.ogg"})
    folder.file(name);
  std::filesystem::create_directory(folder.path() / "cave.ogg");  // the type is not looked at
  EXPECT_EQ(list_available_stems(folder.path()), (std::vector<std::string>{"", "cave", "rain", "wind"}));
}

TEST(AmbienceStems, TheScanYieldsOneStemPerCallUntilExhausted) {
  AmbienceFolder folder;
  folder.file("a.ogg");
  folder.file("b.txt");
  folder.file("c.ogg");
  std::filesystem::directory_iterator listing(folder.path());
  std::vector<std::string> stems;
  while (auto stem = next_ambience_stem(listing)) stems.push_back(*stem);
  // Directory order is unspecified, so the single steps are sorted before comparing.
  std::ranges::sort(stems);
  EXPECT_EQ(stems, (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(next_ambience_stem(listing), std::nullopt);
}

TEST(AmbienceStems, AMissingFolderHasNoStems) {
  AmbienceFolder folder;
  EXPECT_TRUE(list_available_stems(folder.path() / "nosuch").empty());
  // A plain file in place of the folder gives an empty list too, not an error.
  folder.file("plain");
  EXPECT_TRUE(list_available_stems(folder.path() / "plain").empty());
}

}  // namespace
}  // namespace varlen::client
