#include "client/updater/updater.hpp"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>
#include <zip.h>

#include <fstream>
#include <sstream>

#include <fmt/format.h>

namespace varlen::client {
namespace updater_test {

namespace fs = std::filesystem;

TEST(Manifest, KeysAreReadByTheirFirstExactLine) {
  struct Case {
    std::string text;
    std::expected<Manifest, std::string> result;
  };
  const Manifest good{"1.2 (beta)", "0123456789ab", "ff00", 42};
  const std::vector<Case> cases = {
      {"version=1.2 (beta)\r\nhash=0123456789ab\nlinux_sha256=ff00\nlinux_bytes=+42\nhash=later\n", good},
      {" linux_bytes=42 \nversion =x\nversion=1.2 (beta)\nhash=0123456789ab\nlinux_sha256=ff00", good},
      {"version=1\nhash=2\nlinux_sha256=3\n",
       std::unexpected(std::string("manifest is missing `linux_bytes`"))},
      {"linux_bytes=0\n", std::unexpected(std::string("manifest `linux_bytes` is zero"))},
      {"linux_bytes=12kB\n",
       std::unexpected(std::string("manifest `linux_bytes` is not a number: invalid digit found in string"))},
      {"linux_bytes=5\nversion=1\nlinux_sha256=3\n",
       std::unexpected(std::string("manifest is missing `hash`"))},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_manifest(c.text), c.result) << c.text;
}

TEST(Manifest, AnUnreachableSiteIsAnErrorText) {
  const auto got = fetch_manifest("https://127.0.0.1:1/downloads/manifest.txt");
  ASSERT_FALSE(got);
  EXPECT_THAT(got.error(), ::testing::HasSubstr("127.0.0.1"));
}

TEST(BootReporter, PrintsProgressInstallingAndFailure) {
  ::testing::internal::CaptureStderr();
  install_blocking(UpdateMsg{UpdateMsg::Progress{0.125f}});
  install_blocking(UpdateMsg{UpdateMsg::Progress{0.995f}});
  install_blocking(UpdateMsg{UpdateMsg::Installing{}});
  install_blocking(UpdateMsg{UpdateMsg::Failed{"size mismatch"}});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[UPDATE] downloading 13%\n[UPDATE] downloading 100%\n[UPDATE] installing — do not close\n"
            "[UPDATE] failed: size mismatch\n");
}

// An install root with an old build in it, and payloads made as zip files.
class InstallRoot : public ::testing::Test {
 protected:
  InstallRoot() {
    root_ = fs::temp_directory_path() / ("varlen-install-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / ".varlen-update");
    write(root_ / "client", "old build");
    write(root_ / "keep.txt", "kept");
  }
  ~InstallRoot() override { fs::remove_all(root_); }

  static void write(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string read(const fs::path& path) {
    std::stringstream s;
    s << std::ifstream(path, std::ios::binary).rdbuf();
    return s.str();
  }
  struct Entry {
    std::string name, bytes;
    unsigned mode = 0644;
  };
  fs::path payload(const std::vector<Entry>& entries) {
    const fs::path path = root_ / ".varlen-update" / "payload.zip";
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(zip, nullptr);
    for (const Entry& e : entries) {
      zip_source_t* source = zip_source_buffer(zip, e.bytes.data(), e.bytes.size(), 0);
      const zip_int64_t index = zip_file_add(zip, e.name.c_str(), source, ZIP_FL_OVERWRITE);
      zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                       (0100000u | e.mode) << 16);
    }
    EXPECT_EQ(zip_close(zip), 0);
    return path;
  }
  // The new build: a script that records its arguments and working directory, then exits 3.
  std::vector<Entry> new_build() {
    return {{"linux/client", "#!/bin/sh\necho \"$@\" > args.txt\npwd >> args.txt\nexit 3\n", 0755},
            {"linux/data/new.txt", "new"}};
  }
  fs::path root_;
};

TEST_F(InstallRoot, ARelaunchedScenarioRunGetsItsArgumentsAndItsStatusIsOurs) {
  const fs::path zip = payload(new_build());
  const Relaunch scenario{"/anywhere/client", {"--test-scenario", "walk_forward"}, true};
  EXPECT_EXIT((void)install_payload(
                  root_, zip, [](const UpdateMsg&) {}, scenario),
              ::testing::ExitedWithCode(3), "");
  EXPECT_EQ(read(root_ / "args.txt"), "--test-scenario walk_forward\n" + root_.string() + "\n");
  EXPECT_EQ(read(root_ / ".varlen-old" / "client"), "old build") << "the old entry moved aside";
  EXPECT_EQ(read(root_ / "data" / "new.txt"), "new") << "a new entry moved in";
  EXPECT_EQ(read(root_ / "keep.txt"), "kept");
  EXPECT_FALSE(fs::exists(root_ / ".varlen-update"));
}

TEST_F(InstallRoot, APlainRelaunchDoesNotWaitAndSaysSo) {
  const fs::path zip = payload(new_build());
  const Relaunch menu{"/anywhere/client", {}, false};
  EXPECT_EXIT((void)install_payload(
                  root_, zip, [](const UpdateMsg&) {}, menu),
              ::testing::ExitedWithCode(0), "\\[EXIT\\] update installed, relaunched\n");
}

TEST_F(InstallRoot, BadPayloadsChangeNothingInstalled) {
  struct Case {
    std::vector<Entry> entries;
    std::string error;
  };
  const Case cases[] = {
      {{{"client", "top level"}}, "payload has no `linux/` directory — wrong zip layout"},
      {{{"linux/../../evil", "x"}}, "extracting payload: entry linux/../../evil leaves the target directory"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> seen;
    const std::string error = install_payload(
        root_, payload(c.entries),
        [&](const UpdateMsg& m) {
          seen.push_back(std::holds_alternative<UpdateMsg::Installing>(m.value) ? "installing" : "other");
        },
        Relaunch{"/x/client", {}, false});
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(seen, std::vector<std::string>{"installing"});
    EXPECT_EQ(read(root_ / "client"), "old build");
    EXPECT_FALSE(fs::exists(root_ / ".varlen-old"));
    EXPECT_FALSE(fs::exists(root_.parent_path() / "evil"));
  }
}

TEST(Install, ASecondInstallInTheSameRootStartsWithoutInstalling) {
  const auto root = install_root();
  ASSERT_TRUE(root);
  const int fd = ::open((*root / ".varlen-update.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  const std::string error = download_and_install(
      "https://127.0.0.1:1", Manifest{"v", "h", "s", 1}, [](const UpdateMsg&) {},
      Relaunch{"/x/client", {}, false});
  ::close(fd);
  EXPECT_THAT(error, ::testing::StartsWith(fmt::format("another install is running in {}", root->string())));
  // Free again, the same call gets as far as the download.
  EXPECT_THAT(download_and_install(
                  "https://127.0.0.1:1", Manifest{"v", "h", "s", 1}, [](const UpdateMsg&) {},
                  Relaunch{"/x/client", {}, false}),
              ::testing::HasSubstr("127.0.0.1"));
  fs::remove_all(*root / ".varlen-update");
}

}  // namespace updater_test
}  // namespace varlen::client
