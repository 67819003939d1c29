// The output device list and display names against a stub `pactl` first on PATH (it logs its
// calls) and a fixture cards file; the catalog's cache; the scripted audio layer for the ALSA
// fallback.
#include "client/audio/output_devices.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "client/audio/fake_audio_io.hpp"
#include "client/audio/sound_server.hpp"

namespace varlen::client {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The trailing fields and the carriage return must not leak into a name: the name is the text
// between a row's first two tabs. The middle row has no tab and yields no name, so these three
// rows give two sinks.
constexpr std::string_view kSinksShort =
    "0\talsa_output.pci-0000_00_1f.3.analog-stereo\tmodule-alsa-card.c\ts16le 2ch 44100Hz\tSUSPENDED\r\n"
    "no tab here\n"
    "1\tbluez_sink.AA_BB.a2dp_sink\tmodule-bluez5-device.c\ts16le 2ch 44100Hz\tRUNNING\n";

// Each block tests one lookup. Sink #0 has a line between its header and its name, sink #1 has no
// description, so a search that ran on past its block would wrongly take the one from sink #2, and
// "other" is absent from the short list.
constexpr std::string_view kSinksLong =
    "Sink #0\n"
    "\tState: SUSPENDED\n"
    "\tName: alsa_output.pci-0000_00_1f.3.analog-stereo\n"
    "\tDescription: Built-in Audio Analog Stereo\n"
    "Sink #1\n"
    "\tName: bluez_sink.AA_BB.a2dp_sink\n"
    "\tDriver: module-bluez5-device.c\n"
    "Sink #2\n"
    "\tName: other\n"
    "\tDescription: Headset Analog Stereo HiFi\n";

// A card takes two lines, the bracketed id on the first and the long name on the second. The last
// card has no second line, so its lookup must end without a name rather than read past the text.
constexpr std::string_view kCards =
    " 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n"
    "                      HDA Intel PCH at 0xf7f10000 irq 32\n"
    " 1 [Device         ]: USB-Audio - USB Audio Device\n"
    "                      Generic USB Audio Device Analog Stereo\n"
    " 2 [Last           ]: Dummy - Dummy\n";

// A `pactl` of shell script first on PATH for the scope: it appends its arguments to calls.log and
// prints the fixture for "list sinks short" or "list sinks", or fails.
class StubPactl {
 public:
  // The directory name depends on the process id alone, so a second stub built while another lives
  // empties and refills the same directory. Paths from the first stub's cards() stay valid, but
  // its script and call log are gone. Without `present`, PATH is this directory alone, so an
  // installed `pactl` can't answer; with it, the old PATH follows because the script needs `cat`.
  explicit StubPactl(bool present = true, bool fails = false)
      : dir_(fs::temp_directory_path() / ("varlen-pactl-" + std::to_string(::getpid()))),
        old_path_(std::getenv("PATH") ? std::getenv("PATH") : "") {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::ofstream(dir_ / "short.txt") << kSinksShort;
    std::ofstream(dir_ / "long.txt") << kSinksLong;
    std::ofstream(dir_ / "cards") << kCards;
    if (present) {
      std::ofstream script(dir_ / "pactl");
      // The call is logged before the possible `exit 3`, so a failing run is still counted.
      script << "#!/bin/sh\necho \"$@\" >> '" << (dir_ / "calls.log").string() << "'\n";
      if (fails) script << "exit 3\n";
      // For "list sinks short" the third argument is `short`; for "list sinks" it is empty and the
      // long fixture is printed. The files are read on each run, which lets set_short change the
      // next answer.
      script << "if [ \"$3\" = short ]; then cat '" << (dir_ / "short.txt").string() << "'; else cat '"
             << (dir_ / "long.txt").string() << "'; fi\n";
      // Closing flushes the script and releases the write handle before anything runs it; a file
      // still open for writing can't be executed on Linux.
      script.close();
      ::chmod((dir_ / "pactl").c_str(), 0755);
    }
    ::setenv("PATH", (dir_.string() + (present ? ":" + old_path_ : "")).c_str(), 1);
  }
  // Nested stubs unwind in reverse order, so the inner one puts back the outer one's PATH and the
  // outer one the original.
  ~StubPactl() {
    ::setenv("PATH", old_path_.c_str(), 1);
    fs::remove_all(dir_);
  }
  // With no log file the read loop ends at once, so "never called" comes back as an empty list.
  std::vector<std::string> calls() const {
    std::ifstream in(dir_ / "calls.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  void set_short(std::string_view text) const { std::ofstream(dir_ / "short.txt") << text; }
  fs::path cards() const { return dir_ / "cards"; }

 private:
  fs::path dir_;
  std::string old_path_;
};

TEST(CleanDescription, EndingsGoOnceInTheirOrder) {
  struct Case {
    std::string_view in, out;
  };
  const Case cases[] = {
      {"Built-in Audio Analog Stereo", "Built-in Audio"},
      {"Headset Analog Stereo HiFi", "Headset Analog Stereo"},  // " HiFi" is tested last
      {"Dock Digital Stereo", "Dock"},
      {"  Speaker Mono Fallback  ", "Speaker Mono Fallback"},   // the trim comes last
      {"Card Stereo Fallback", "Card"},
      {"Plain", "Plain"},
  };
  for (const Case& c : cases) EXPECT_EQ(sound_server::clean_description(c.in), c.out) << c.in;
}

// Names without a card keep their order and come first, then one name per card. Preference beats
// position: `plughw` wins for PCH though listed last, and `hw` wins for USB though `sysdefault`
// precedes it.
TEST(OutputDevices, CardsCollapseToTheirPreferredName) {
  const std::vector<std::string> names = {"default",
                                          "hw:CARD=PCH,DEV=0",
                                          "front:CARD=PCH,DEV=0",
                                          "plughw:CARD=PCH,DEV=0",
                                          "pulse",
                                          "sysdefault:CARD=USB",
                                          "hw:CARD=USB,DEV=0",
                                          "surround51:CARD=USB,DEV=0"};
  EXPECT_EQ(output_devices::collapse_by_card(names),
            (std::vector<std::string>{"default", "pulse", "plughw:CARD=PCH,DEV=0", "hw:CARD=USB,DEV=0"}));
  EXPECT_EQ(output_devices::card_id("hw:CARD=PCH,DEV=0"), "PCH");
  EXPECT_EQ(output_devices::card_id("hw:CARD=,DEV=0"), "") << "five characters are enough";
  EXPECT_EQ(output_devices::card_id("hw:CARD,DEV=0"), std::nullopt);
  EXPECT_EQ(output_devices::parse_sink_names(kSinksShort),
            (std::vector<std::string>{"alsa_output.pci-0000_00_1f.3.analog-stereo", "bluez_sink.AA_BB.a2dp_sink"}));
  // An empty field between two tabs still counts as a name.
  EXPECT_EQ(output_devices::parse_sink_names("0\t\tx\n"), std::vector<std::string>{""});
  EXPECT_EQ(output_devices::card_name(kCards, "Device"), "Generic USB Audio Device");
  // The long name is cut before " at 0xf7f10000 irq 32"; for "Device" above it is the " Analog
  // Stereo" ending that goes.
  EXPECT_EQ(output_devices::card_name(kCards, "PCH"), "HDA Intel PCH");
  EXPECT_EQ(output_devices::card_name(kCards, "Last"), std::nullopt) << "a match on the last line";
  EXPECT_EQ(output_devices::card_name("[]\nX\n][\nY\n", ""), std::nullopt) << "no text between the brackets";
}

TEST(OutputDevices, TheSinksComeFirstThenTheCardsOfTheAudioLayer) {
  FakeAudioIo io;
  io.device_list = std::vector<AudioDevice>{{"default", true},
                                            {"hw:CARD=PCH,DEV=0", true},
                                            {"plughw:CARD=PCH,DEV=0", true},
                                            {"sysdefault:CARD=PCH", true},
                                            {"capture:CARD=PCH", false}};
  {
    StubPactl pactl;
    EXPECT_EQ(enumerate_output_devices({&io}),
              (std::vector<std::string>{"alsa_output.pci-0000_00_1f.3.analog-stereo", "bluez_sink.AA_BB.a2dp_sink"}));
    EXPECT_EQ(pactl.calls(), std::vector<std::string>{"list sinks short"});
    // A successful run that yields no sink names falls back to the audio layer just as a failed
    // one does. There the `capture` entry, flagged false, is dropped and the PCH names collapse to
    // `plughw`.
    pactl.set_short("garbage without tabs\n");
    EXPECT_EQ(enumerate_output_devices({&io}), (std::vector<std::string>{"default", "plughw:CARD=PCH,DEV=0"}));
  }
  // The first round has no script at all, so `fails` matters only in the second, where the script
  // exits with 3 before printing.
  for (const bool present : {false, true}) {
    StubPactl pactl(present, /*fails=*/true);
    EXPECT_EQ(enumerate_output_devices({&io}), (std::vector<std::string>{"default", "plughw:CARD=PCH,DEV=0"}));
  }
  FakeAudioIo broken;
  // With neither a sink list nor a device list the result is empty, not an error.
  broken.device_list.reset();
  StubPactl missing(false);
  EXPECT_TRUE(enumerate_output_devices({&broken}).empty());
}

TEST(OutputDevices, DisplayNamesByTheFirstRuleThatAnswers) {
  StubPactl pactl;
  const OutputDeviceSources sources{nullptr, pactl.cards()};
  struct Case {
    std::string_view name, pretty;
  };
  const Case cases[] = {
      {"alsa_output.pci-0000_00_1f.3.analog-stereo", "Built-in Audio"},     // the sink's description
      {"other", "Headset Analog Stereo"},
      {"bluez_sink.AA_BB.a2dp_sink", "bluez_sink.AA_BB.a2dp_sink"},         // no description: unchanged
      {"hw:CARD=Device,DEV=0", "Generic USB Audio Device"},                 // the card's name
      {"hw:CARD=Last,DEV=0", "hw:CARD=Last,DEV=0"},
      {"alsa_output.usb-Foo_Bar-00.iec958-stereo", "usb Foo Bar 00"},      // the tidied sink name
      {"alsa_input.x_y", "x y"},
  };
  for (const Case& c : cases) EXPECT_EQ(output_device::resolve_pretty(c.name, sources), c.pretty) << c.name;
  const std::size_t spawned = pactl.calls().size();
  // Every case costs exactly one `pactl` run, even the `hw:` names, because sink descriptions are
  // asked before the cards file.
  EXPECT_EQ(spawned, std::size(cases));
  EXPECT_EQ(output_device::resolve_pretty("default", sources), "Default (system)");
  EXPECT_EQ(pactl.calls().size(), spawned) << "the system default starts nothing";
  // This empties the shared directory and writes the cards file anew, so `pactl.cards()` below
  // still reads a full fixture while no `pactl` can be found.
  StubPactl missing(false);
  EXPECT_EQ(output_device::resolve_pretty("hw:CARD=PCH,DEV=0", {nullptr, pactl.cards()}), "HDA Intel PCH");
  EXPECT_EQ(output_device::resolve_pretty("hw:CARD=PCH,DEV=0", {nullptr, "/nonexistent/cards"}), "hw:CARD=PCH,DEV=0");
}

TEST(OutputDeviceCatalog, AnswersFromItsCacheForASecondOrUntilThePageOpens) {
  StubPactl pactl;
  FakeAudioIo io;
  OutputDeviceCatalog catalog({&io, pactl.cards()});
  // Times are passed in, so the test steps through the cache's second without sleeping.
  const auto t0 = std::chrono::steady_clock::time_point{} + 100s;
  const std::string sink = "alsa_output.pci-0000_00_1f.3.analog-stereo";
  EXPECT_EQ(catalog.names(t0).size(), 2u);
  EXPECT_EQ(catalog.names(t0 + 500ms).size(), 2u);
  EXPECT_EQ(catalog.pretty(sink, t0 + 600ms), "Built-in Audio");
  EXPECT_EQ(catalog.pretty("other", t0 + 700ms), "Headset Analog Stereo");
  EXPECT_EQ(catalog.pretty(sink, t0 + 800ms), "Built-in Audio");
  // Five questions cost two runs: one for the names, one for the descriptions, which then serve
  // "other" as well as the first sink.
  EXPECT_EQ(pactl.calls(), (std::vector<std::string>{"list sinks short", "list sinks"}));
  // An age of exactly one second already counts as expired.
  catalog.names(t0 + 1s);
  EXPECT_EQ(pactl.calls().size(), 3u) << "a second later the list is fetched again";
  // The descriptions were fetched at 600 ms and would be only 500 ms old at 1100 ms, so their own
  // age would not force the fourth run.
  catalog.invalidate();
  catalog.pretty(sink, t0 + 1100ms);
  EXPECT_EQ(pactl.calls().size(), 4u) << "the page opening fetches again";
}

}  // namespace
}  // namespace varlen::client
