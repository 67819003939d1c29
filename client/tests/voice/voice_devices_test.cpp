/*
 * Runs the voice input listing, naming and caching code against a scripted `pactl` instead of the
 * machine's real audio setup. `FakePactl` changes PATH for the whole process, so each test builds
 * one before it calls the code, and the destructor puts PATH back. Each script logs its arguments
 * before it does anything else, which lets the tests check both the answer and how often the
 * command ran. ALSA device names and card texts are canned as well.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "client/audio/fake_audio_io.hpp"
#include "client/voice/voice_capture.hpp"

namespace varlen::client {
namespace {

namespace fs = std::filesystem;

// A directory first on PATH holding a `pactl` script (or none), and a cards file, for the test.
class FakePactl {
 public:
  FakePactl() {
    // The pid separates test processes running at once, the counter the instances within one
    // process.
    static int counter = 0;
    dir_ = fs::temp_directory_path() /
           ("varlen-pactl-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::create_directories(dir_);
    // Copied into a string before `setenv`, because the pointer from `getenv` may not survive a
    // change to the environment.
    old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    // Only this directory and the shell's: a real `pactl` elsewhere never answers.
    ::setenv("PATH", (dir_.string() + ":/bin:/usr/bin").c_str(), 1);
  }
  ~FakePactl() {
    ::setenv("PATH", old_path_.c_str(), 1);
    // The `error_code` overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // `body` is the shell script after the shebang; "$*" holds the words.
  void script(const std::string& body) {
    const fs::path p = dir_ / "pactl";
    // The log line comes before `body`, so a script that fails or hangs still records its call.
    // The temporary stream is closed at the end of the statement, so the script is complete before
    // anyone runs it.
    std::ofstream(p) << "#!/bin/sh\necho \"$*\" >> " << (dir_ / "calls").string() << "\n" << body << "\n";
    fs::permissions(p, fs::perms::owner_all);
  }
  // Answers `list sources short` and `list sources` with canned texts.
  void answers(const std::string& short_list, const std::string& long_list) {
    std::ofstream(dir_ / "short") << short_list;
    std::ofstream(dir_ / "long") << long_list;
    // With only two words `"$3"` is an empty string, so the test fails and the long text is
    // printed.
    script("if [ \"$3\" = short ]; then cat " + (dir_ / "short").string() + "; else cat " +
           (dir_ / "long").string() + "; fi");
  }
  fs::path cards(const std::string& text) {
    std::ofstream(dir_ / "cards") << text;
    return dir_ / "cards";
  }
  // Empty when no script ever ran, as the log file does not exist then.
  std::string calls() const {
    std::ifstream in(dir_ / "calls");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  fs::path dir_;
  std::string old_path_;
};

FakeAudioIo alsa_names() {
  FakeAudioIo io;
  std::vector<AudioDevice> list;
  for (const char* n : {"default", "sysdefault:CARD=PCH", "front:CARD=PCH,DEV=0", "hw:CARD=PCH,DEV=0",
                        "plughw:CARD=PCH,DEV=0", "hw:CARD=USB,DEV=0"})
    list.push_back({n, true, true});
  list.push_back({"hdmi:CARD=HDMI,DEV=0", true, false});
  io.device_list = list;
  return io;
}

// PCH has both forms and keeps `plughw`; USB has only `hw` and keeps that; the HDMI entry, whose
// last flag is false, is left out.
const std::vector<std::string> kAlsaReduced{"default", "plughw:CARD=PCH,DEV=0", "hw:CARD=USB,DEV=0"};

TEST(VoiceInputDevices, ListsSourcesOrFallsBackToOneAlsaNamePerCard) {
  struct Case {
    const char* name;
    std::optional<std::string> script;  // none: no pactl at all
    std::vector<std::string> expected;
  };
  // Double backslashes leave the escapes to the shell's `printf`. The carriage return after `mod`
  // must not disturb the name. The "exit 1" script prints a usable line first, so only its exit
  // status can cause the fallback.
  const Case cases[] = {
      {"an input and a monitor",
       "printf '1\\talsa_output.pci.analog-stereo.monitor\\tmod\\n2\\talsa_input.usb-Mic.mono\\tmod\\r\\n'",
       {"alsa_input.usb-Mic.mono"}},
      {"only monitors", "printf '1\\tx.monitor\\tm\\n'", kAlsaReduced},
      {"exit 1", "echo '1\talsa_input.x\tm'; exit 1", kAlsaReduced},
      {"missing", std::nullopt, kAlsaReduced},
      {"hanging", "exec sleep 30", kAlsaReduced},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePactl pactl;
    if (c.script) pactl.script(*c.script);
    FakeAudioIo io = alsa_names();
    EXPECT_EQ(enumerate_input_devices(InputDeviceSources{&io, "/nonexistent"}), c.expected);
    // Exactly one logged call: a failed run is not retried. Without a script nothing writes the
    // log.
    if (c.script) {
      EXPECT_EQ(pactl.calls(), "list sources short\n");
    }
  }
}

TEST(VoiceInputDevices, ReadableNamesFromSourcesCardsOrTheNameItself) {
  FakePactl pactl;
  // Source #3 has a description but no name, so "Wrong One" must not be credited to the block
  // before it.
  pactl.answers(
      "",
      "Source #1\n\tName: alsa_input.pci.analog-stereo\n\tDescription: Built-in Audio Analog Stereo\n"
      "Source #2\n\tName: alsa_input.usb.mono\n\tDriver: x\nSource #3\n\tDescription: Wrong One\n");
  // The PCH name comes from the line after the card's own, cut before " at ". "Last" has no
  // following line, so its ALSA name is returned as it is.
  const fs::path cards = pactl.cards(
      " 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n"
      "                      HDA Intel PCH at mmio irq 31\n"
      " 1 [Last           ]: USB-Audio - Last\n");
  const InputDeviceSources sources{nullptr, cards};
  struct Case {
    const char* name;
    const char* expected;
  };
  const Case cases[] = {
      {"alsa_input.pci.analog-stereo", "Built-in Audio"},
      {"alsa_input.usb.mono", "usb"},  // its block ends before a description
      {"hw:CARD=PCH,DEV=0", "HDA Intel PCH"},
      {"hw:CARD=Last,DEV=0", "hw:CARD=Last,DEV=0"},  // the matching line is the last
      {"front:CARD=Gone", "front:CARD=Gone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(voice_capture::resolve_pretty(c.name, sources), c.expected);
  }
}

TEST(VoiceInputDevices, DefaultAndUnavailablePactl) {
  FakePactl pactl;
  pactl.script("exit 1");
  // Must come first: the next lookup runs the script and would fill the log.
  EXPECT_EQ(voice_capture::resolve_pretty("default", InputDeviceSources{}), "Default (system)");
  EXPECT_EQ(pactl.calls(), "") << "default never runs pactl";
  EXPECT_EQ(
      voice_capture::resolve_pretty("alsa_input.usb-Generic_Mic-00.analog-stereo", InputDeviceSources{}),
      "usb Generic Mic 00");
  EXPECT_EQ(voice_capture::resolve_pretty("hw:CARD=PCH,DEV=0", InputDeviceSources{nullptr, "/nonexistent"}),
            "hw:CARD=PCH,DEV=0");
  EXPECT_EQ(voice_capture::clean_description("  Headset Mono Fallback"), "Headset");
}

TEST(VoiceInputDevices, TheCatalogFetchesAtMostOnceASecond) {
  FakePactl pactl;
  pactl.script("printf '1\\talsa_input.a\\tm\\n'");
  InputDeviceCatalog catalog;
  // The time is an argument, so the one-second limit is tested without sleeping.
  const auto t0 = std::chrono::steady_clock::time_point(std::chrono::seconds(50));
  EXPECT_EQ(catalog.names(t0), std::vector<std::string>{"alsa_input.a"});
  EXPECT_EQ(catalog.names(t0 + std::chrono::milliseconds(999)), std::vector<std::string>{"alsa_input.a"});
  EXPECT_EQ(pactl.calls(), "list sources short\n");
  // At 999 ms the cached list is still used; at exactly 1 s it is fetched again. `invalidate` then
  // forces a third run at the same instant.
  catalog.names(t0 + std::chrono::seconds(1));
  catalog.invalidate();
  catalog.names(t0 + std::chrono::seconds(1));
  EXPECT_EQ(pactl.calls(), "list sources short\nlist sources short\nlist sources short\n");
}

}  // namespace
}  // namespace varlen::client
