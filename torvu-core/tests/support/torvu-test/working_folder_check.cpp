// Every test binary ends by checking that the folder it started in holds no entry it did not hold
// at the start: what a test writes belongs in a folder of its own, or it outlives the run, meets
// the next one and the binaries running beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <system_error>

namespace {

std::set<std::string> entries(const std::filesystem::path& folder) {
  std::set<std::string> out;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    out.insert(it->path().filename().string());
  return out;
}

class WorkingFolderKept final : public ::testing::Environment {
 public:
  void SetUp() override {
    folder_ = std::filesystem::current_path();
    before_ = entries(folder_);
  }
  void TearDown() override {
    for (const std::string& name : entries(folder_))
      if (!before_.contains(name))
        ADD_FAILURE() << "a test left " << (folder_ / name)
                      << " in the binary's working folder (or one running beside it in that folder did)";
  }

 private:
  std::filesystem::path folder_;
  std::set<std::string> before_;
};

[[maybe_unused]] const ::testing::Environment* const kWorkingFolderKept =
    ::testing::AddGlobalTestEnvironment(new WorkingFolderKept);

}  // namespace
