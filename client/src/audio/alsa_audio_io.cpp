/*
 * Plays and captures sound through ALSA, one thread per stream. AlsaAudioIo lists devices,
 * suggests a configuration and builds streams: it opens and configures a PCM for the sample type
 * of the given callback, then hands the open handle to a PacedStream, which closes it at the end.
 * A new stream is idle until play() is called; from then on its thread trades whole periods
 * between callback and device, timed by an injected clock. The flags shared by that thread and the
 * callers of play, pause and the destructor are guarded by one mutex, while callbacks and
 * transfers run outside it. Failures to build come back as error texts, failures while running go
 * to the error callback.
 */
#include <alsa/asoundlib.h>

#include <fmt/format.h>

#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <thread>

#include "client/audio/audio_io.hpp"
#include "game/log.hpp"
#include "torvu-core/thread_name.hpp"

namespace varlen::client {

namespace alsa_audio_io_cpp {

using namespace std::chrono_literals;

// The code must be a negative ALSA result or an errno value, which snd_strerror turns into words:
// "open 'default'" with -EBUSY gives "open 'default': Device or resource busy".
std::string alsa_error(std::string_view what, int code) {
  return fmt::format("{}: {}", what, snd_strerror(code));
}

// libasound reports what it finds on its way (a missing card, an unknown PCM name) on standard
// error by itself. Those details go to the game log instead, at debug level: the failure that
// matters comes back from the call as an error text, which the caller logs.
__attribute__((format(printf, 5, 6))) void log_library_message(const char* file, int line, const char* function,
                                                               int code, const char* format, ...) {
  // Checked first, so a message nobody will see costs no formatting.
  if (!game::log::enabled(game::log::Level::Debug, "client::audio::alsa")) return;
  // vsnprintf cuts a longer message at 1023 characters and still ends it with a zero.
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::string message = fmt::format("{}:{}:({}) {}", file != nullptr ? file : "?", line,
                                    function != nullptr ? function : "?", game::log::escape(text));
  // Code 0 means the library attached no error number, so no reason is appended.
  if (code != 0) message += fmt::format(": {}", snd_strerror(code));
  game::log::write(game::log::Level::Debug, "client::audio::alsa", message);
}

// The handler is global to the library, so it is installed once per process, however many AudioIo
// objects are made and from whichever threads.
void route_library_messages() {
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(&log_library_message); });
}

// Owns an open PCM until it is given away. Setting pcm to null releases it, so every early return
// in the functions below closes the device while the success path of configure keeps it open.
// Copying is off because two owners would close the handle twice.
struct Pcm {
  snd_pcm_t* pcm = nullptr;
  Pcm() = default;
  Pcm(const Pcm&) = delete;
  Pcm& operator=(const Pcm&) = delete;
  ~Pcm() {
    if (pcm != nullptr) snd_pcm_close(pcm);
  }
};

// Holds the heap-allocated parameter set for one configuration attempt and frees it on each return
// path.
struct HwParams {
  snd_pcm_hw_params_t* params = nullptr;
  HwParams() { snd_pcm_hw_params_malloc(&params); }
  HwParams(const HwParams&) = delete;
  HwParams& operator=(const HwParams&) = delete;
  ~HwParams() { snd_pcm_hw_params_free(params); }
};

// Expects a bare sample type: const f32 would match neither test and fall through to U16.
// CallbackSample strips the const for that reason. Any type other than f32 and i16 is treated as
// U16.
template <class T>
constexpr snd_pcm_format_t alsa_format() {
  if constexpr (std::is_same_v<T, f32>) return SND_PCM_FORMAT_FLOAT_LE;
  if constexpr (std::is_same_v<T, i16>) return SND_PCM_FORMAT_S16_LE;
  return SND_PCM_FORMAT_U16_LE;
}

// The thread of one stream, playback or capture: it moves one period at a time through the
// callback and the device, and keeps at most one hardware buffer ahead of the clock, so that the
// null and file devices, which never block, run at the stream's rate.
template <class T, bool Capture>
class PacedStream final : public std::conditional_t<Capture, InputStream, OutputStream> {
 public:
  using Sample = std::conditional_t<Capture, const T, T>;

  // Takes ownership of the PCM, which must already be configured with a period above zero, since
  // the transfers divide by it. ahead_ is never less than one period, so the first period after
  // play() is due at once.
  PacedStream(snd_pcm_t* pcm, u32 rate, u16 channels, snd_pcm_uframes_t period, snd_pcm_uframes_t buffer,
              std::function<void(std::span<Sample>)> data, ErrorCallback error, MonotonicClock clock)
      : pcm_(pcm),
        rate_(rate),
        period_(period),
        ahead_(std::max(buffer, period)),
        samples_(period * std::max<u16>(channels, 1)),
        data_(std::move(data)),
        error_(std::move(error)),
        clock_(std::move(clock)) {
    // Started in the body, once all members are built, because run() uses the mutex, the flags and
    // the buffer straight away.
    thread_ = std::thread([this] { run(); });
  }
  // The order matters: the thread must be joined before the handle is dropped and closed, or it
  // could still be reading or writing on it. The destructor therefore waits for a transfer in
  // progress.
  ~PacedStream() override {
    {
      // Set under the mutex so the change cannot fall between the thread's test of the flag and
      // its going to sleep, which would lose the wake-up.
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
    snd_pcm_drop(pcm_);
    snd_pcm_close(pcm_);
  }

  // Does nothing on a stream that is already playing, so its pacing is not restarted. On an error
  // playing_ stays false, the thread keeps sleeping and the call can be repeated.
  std::expected<void, std::string> play() override {
    std::lock_guard lock(mutex_);
    if (playing_) return {};
    // A freshly configured device is already prepared; after a pause or an underrun it has to be
    // prepared again.
    if (snd_pcm_state(pcm_) != SND_PCM_STATE_PREPARED)
      if (const int e = snd_pcm_prepare(pcm_); e < 0) return std::unexpected(alsa_error("prepare", e));
    // Capture is started by hand; playback gets going from the frames written to it.
    if constexpr (Capture)
      if (const int e = snd_pcm_start(pcm_); e < 0) return std::unexpected(alsa_error("start", e));
    playing_ = true;
    // Makes the thread take a new time origin. Without it the length of the pause would count as
    // time owed, and the stream would rush through periods to catch up.
    restart_ = true;
    wake_.notify_all();
    return {};
  }

  // Stops the pacing but does not drop playback, so frames already handed to the device can still
  // be heard.
  std::expected<void, std::string> pause() override {
    std::lock_guard lock(mutex_);
    if (!playing_) return {};
    playing_ = false;
    // A paused capture must not overrun while nobody reads.
    if constexpr (Capture) snd_pcm_drop(pcm_);
    wake_.notify_all();
    return {};
  }

 private:
  // Each round waits until the stream plays, then moves one period if it is due or naps for a
  // short while if not. The lock is released before the callback and the device calls, so play()
  // and pause() do not wait for a slow callback.
  void run() {
    torvu::set_current_thread_name(Capture ? "voice-capture" : "game-audio-output");
    std::chrono::nanoseconds start{0};
    game::u64 moved = 0;
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return quit_ || playing_; });
        if (quit_) return;
        if (restart_) {
          restart_ = false;
          start = clock_();
          moved = 0;
        }
      }
      const std::chrono::nanoseconds elapsed = clock_() - start;
      // Frames allowed so far: the elapsed time at the stream's rate plus the head start. With
      // 48000 Hz, a period of 480 and ahead_ of 960, due is 960 at the start, so two periods go at
      // once; the third needs 1440, reached after 10 ms.
      const game::u64 due = static_cast<game::u64>(elapsed.count()) * rate_ / 1'000'000'000ull + ahead_;
      if (moved + period_ > due) {
        std::unique_lock lock(mutex_);
        // At most 2 ms, then the clock is read again; a pause or the end of the stream cuts the
        // nap short.
        wake_.wait_for(lock, 2ms, [this] { return quit_ || !playing_; });
        continue;
      }
      if constexpr (Capture) {
        // A capture counts the frames really read, so a short or failed read does not push the
        // pacing forward.
        moved += read_period();
      } else {
        data_(samples_);
        write_period();
        moved += period_;
      }
    }
  }

  // Frames read, handed to the callback; 0 after an error (recovered when it can be).
  game::u64 read_period() {
    // May return fewer frames than asked. The callback then gets just those: 100 frames of a
    // stereo stream make a span of 200 samples, since samples_.size() / period_ is the channel
    // count.
    const snd_pcm_sframes_t n = snd_pcm_readi(pcm_, samples_.data(), period_);
    if (n == -EAGAIN) return 0;
    if (n < 0) {
      error_(alsa_error("read", static_cast<int>(n)));
      if (const int e = snd_pcm_recover(pcm_, static_cast<int>(n), 1); e < 0) {
        error_(alsa_error("recover", e));
        // A device that cannot be recovered would fail again immediately, and nothing was counted
        // as moved, so this pause keeps the loop from spinning on errors. Only quit_ ends it
        // early.
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, 20ms, [this] { return quit_; });
      }
      return 0;
    }
    data_(std::span<Sample>(samples_.data(), static_cast<std::size_t>(n) * (samples_.size() / period_)));
    return static_cast<game::u64>(n);
  }

  // Writes the whole period, in several pieces if the device takes less at a time. After a
  // recovered error it goes on with the frames still left.
  void write_period() {
    const T* at = samples_.data();
    snd_pcm_uframes_t left = period_;
    while (left > 0) {
      const snd_pcm_sframes_t n = snd_pcm_writei(pcm_, at, left);
      if (n == -EAGAIN) continue;
      if (n < 0) {
        error_(alsa_error("write", static_cast<int>(n)));
        if (const int e = snd_pcm_recover(pcm_, static_cast<int>(n), 1); e < 0) {
          error_(alsa_error("recover", e));
          // Gives up the rest of this period. run() counts it as moved all the same, so a dead
          // device is tried again at the stream's pace and not in a tight loop.
          return;
        }
        continue;
      }
      left -= static_cast<snd_pcm_uframes_t>(n);
      at += static_cast<std::size_t>(n) * (samples_.size() / period_);
    }
  }

  // Owned: closed by the destructor.
  snd_pcm_t* pcm_;
  u32 rate_;
  snd_pcm_uframes_t period_;
  snd_pcm_uframes_t ahead_;
  // One period of interleaved samples, allocated once and reused for each transfer.
  std::vector<T> samples_;
  std::function<void(std::span<Sample>)> data_;
  ErrorCallback error_;
  MonotonicClock clock_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool quit_ = false;
  bool playing_ = false;
  bool restart_ = false;
  std::thread thread_;
};

// Holds nothing but the clock. Each stream gets its own clock, handle and thread, so it does not
// refer back to this object once built.
class AlsaAudioIo final : public AudioIo {
 private:
  // Ahead of the members that call them: clang 16 leaves these templates uninstantiated when a
  // generic lambda in an earlier member names them.
  template <class F>
  struct CallbackSample;
  // Finds the sample type behind a callback: a function taking span<const f32> gives f32. The
  // general template has no body, so a callback of another shape fails to compile.
  template <class T>
  struct CallbackSample<std::function<void(std::span<T>)>> {
    using type = std::remove_const_t<T>;
  };

  // The handle is bare here: whoever receives it must close it or pass it on, as both builders do
  // by giving it to a PacedStream.
  struct Configured {
    snd_pcm_t* pcm;
    snd_pcm_uframes_t period, buffer;
  };

  template <class T>
  std::expected<std::unique_ptr<OutputStream>, std::string> build(std::string_view device,
                                                                  const StreamConfig& config,
                                                                  std::function<void(std::span<T>)> data,
                                                                  ErrorCallback error) {
    auto pcm = configure<T>(device, SND_PCM_STREAM_PLAYBACK, config);
    if (!pcm) return std::unexpected(std::move(pcm.error()));
    return std::make_unique<PacedStream<T, false>>(pcm->pcm, config.sample_rate, config.channels, pcm->period,
                                                   pcm->buffer, std::move(data), std::move(error), clock_);
  }

  // An open device set to the stream's format, channels, rate and period, owned by the caller.
  template <class T>
  std::expected<Configured, std::string> configure(std::string_view device, snd_pcm_stream_t direction,
                                                   const StreamConfig& config) {
    Pcm pcm;
    const std::string name(device);
    // Opened in blocking mode, so transfers wait for the device when it does so by itself.
    if (const int e = snd_pcm_open(&pcm.pcm, name.c_str(), direction, 0); e < 0) {
      pcm.pcm = nullptr;
      return std::unexpected(alsa_error(fmt::format("open '{}'", name), e));
    }
    HwParams hw;
    snd_pcm_t* p = pcm.pcm;
    if (const int e = snd_pcm_hw_params_any(p, hw.params); e < 0)
      return std::unexpected(alsa_error("hw params", e));
    if (const int e = snd_pcm_hw_params_set_access(p, hw.params, SND_PCM_ACCESS_RW_INTERLEAVED); e < 0)
      return std::unexpected(alsa_error("access", e));
    if (const int e = snd_pcm_hw_params_set_format(p, hw.params, alsa_format<T>()); e < 0)
      return std::unexpected(alsa_error("format", e));
    if (const int e = snd_pcm_hw_params_set_channels(p, hw.params, config.channels); e < 0)
      return std::unexpected(alsa_error("channels", e));
    // The exact rate or an error, never a near one: the stream is paced by config.sample_rate, and
    // a device running at another rate would drift from it.
    if (const int e = snd_pcm_hw_params_set_rate(p, hw.params, config.sample_rate, 0); e < 0)
      return std::unexpected(alsa_error("rate", e));
    if (config.buffer_size.frames) {
      // A requested period must be met exactly, while the buffer of two periods may be rounded:
      // 480 frames ask for a buffer near 960.
      if (const int e = snd_pcm_hw_params_set_period_size(p, hw.params, *config.buffer_size.frames, 0); e < 0)
        return std::unexpected(alsa_error(fmt::format("period size {}", *config.buffer_size.frames), e));
      snd_pcm_uframes_t buffer = static_cast<snd_pcm_uframes_t>(*config.buffer_size.frames) * 2;
      if (const int e = snd_pcm_hw_params_set_buffer_size_near(p, hw.params, &buffer); e < 0)
        return std::unexpected(alsa_error("buffer size", e));
    } else {
      // In microseconds: with no size requested, a buffer near 100 ms is asked for, 4800 frames at
      // 48000 Hz, and the period is left to the device.
      unsigned buffer_time = 100000;
      int dir = 0;
      if (const int e = snd_pcm_hw_params_set_buffer_time_near(p, hw.params, &buffer_time, &dir); e < 0)
        return std::unexpected(alsa_error("buffer time", e));
    }
    if (const int e = snd_pcm_hw_params(p, hw.params); e < 0)
      return std::unexpected(alsa_error("hw params", e));
    snd_pcm_uframes_t period = 0, buffer = 0;
    int dir = 0;
    // Read back after the parameters are set, because the device may have chosen other sizes than
    // those asked for.
    snd_pcm_hw_params_get_period_size(hw.params, &period, &dir);
    snd_pcm_hw_params_get_buffer_size(hw.params, &buffer);
    if (period == 0) return std::unexpected(std::string("period size 0"));
    pcm.pcm = nullptr;  // the stream owns it now
    return Configured{p, period, buffer};
  }

 public:
  explicit AlsaAudioIo(MonotonicClock clock) : clock_(std::move(clock)) {}

  std::expected<std::vector<AudioDevice>, std::string> devices() override {
    void** hints = nullptr;
    if (const int e = snd_device_name_hint(-1, "pcm", &hints); e < 0)
      return std::unexpected(alsa_error("hints", e));
    std::vector<AudioDevice> out;
    // The hint list ends with a null entry. Each string from it is allocated for the caller and
    // has to be freed, unlike the list, which has its own release call.
    for (void** h = hints; *h != nullptr; ++h) {
      char* name = snd_device_name_get_hint(*h, "NAME");
      char* io = snd_device_name_get_hint(*h, "IOID");
      // ALSA gives no IOID for a device that works in both directions, so a null counts as output
      // and input alike. Entries without a name cannot be opened and are left out.
      if (name != nullptr)
        out.push_back({name, io == nullptr || std::string_view(io) == "Output",
                       io == nullptr || std::string_view(io) == "Input"});
      std::free(name);
      std::free(io);
    }
    snd_device_name_free_hint(hints);
    return out;
  }

  // ALSA's conventional name for the configured default; nothing is opened to see whether it
  // works.
  std::optional<std::string> default_output_device() override { return std::string("default"); }

  std::expected<DeviceConfig, std::string> default_output_config(std::string_view device) override {
    return default_config(device, SND_PCM_STREAM_PLAYBACK, 2);
  }

  std::expected<DeviceConfig, std::string> default_input_config(std::string_view device) override {
    return default_config(device, SND_PCM_STREAM_CAPTURE, 1);
  }

  std::expected<std::unique_ptr<InputStream>, std::string> build_input_stream(std::string_view device,
                                                                              const StreamConfig& config,
                                                                              InputDataCallback data,
                                                                              ErrorCallback error) override {
    // The callback's sample type decides the device format; configure does not look at any format
    // in the config.
    return std::visit(
        [&](auto& callback) -> std::expected<std::unique_ptr<InputStream>, std::string> {
          using T = typename CallbackSample<std::remove_cvref_t<decltype(callback)>>::type;
          auto pcm = configure<T>(device, SND_PCM_STREAM_CAPTURE, config);
          if (!pcm) return std::unexpected(std::move(pcm.error()));
          return std::make_unique<PacedStream<T, true>>(pcm->pcm, config.sample_rate, config.channels,
                                                        pcm->period, pcm->buffer, std::move(callback),
                                                        std::move(error), clock_);
        },
        data);
  }

 private:
  // Only asks what the device can do: the parameters are never applied, and the handle closes on
  // return.
  std::expected<DeviceConfig, std::string> default_config(std::string_view device, snd_pcm_stream_t direction,
                                                          unsigned wanted_channels) {
    Pcm pcm;
    const std::string name(device);
    // Non-blocking, so a device in use elsewhere gives an error instead of holding up the query.
    if (const int e = snd_pcm_open(&pcm.pcm, name.c_str(), direction, SND_PCM_NONBLOCK); e < 0) {
      pcm.pcm = nullptr;
      return std::unexpected(alsa_error(fmt::format("open '{}'", name), e));
    }
    HwParams hw;
    if (const int e = snd_pcm_hw_params_any(pcm.pcm, hw.params); e < 0)
      return std::unexpected(alsa_error("hw params", e));
    DeviceConfig config;
    // The test returns 0 for a supported format. Float is preferred, then signed and then unsigned
    // 16-bit.
    if (snd_pcm_hw_params_test_format(pcm.pcm, hw.params, SND_PCM_FORMAT_FLOAT_LE) == 0)
      config.format = SampleFormat::F32;
    else if (snd_pcm_hw_params_test_format(pcm.pcm, hw.params, SND_PCM_FORMAT_S16_LE) == 0)
      config.format = SampleFormat::I16;
    else if (snd_pcm_hw_params_test_format(pcm.pcm, hw.params, SND_PCM_FORMAT_U16_LE) == 0)
      config.format = SampleFormat::U16;
    else {
      // None of the three fits: the result carries the format's name, or "unknown" when the device
      // has not narrowed it to one, and returns before channels and rate are filled in.
      config.format = SampleFormat::Other;
      snd_pcm_format_t first = SND_PCM_FORMAT_UNKNOWN;
      snd_pcm_hw_params_get_format(hw.params, &first);
      config.format_name = first == SND_PCM_FORMAT_UNKNOWN ? "unknown" : snd_pcm_format_name(first);
      return config;
    }
    unsigned channels = wanted_channels;
    // The nearest count is taken only when the wanted one is refused: a stereo-only microphone
    // asked for 1 channel reports 2.
    if (snd_pcm_hw_params_test_channels(pcm.pcm, hw.params, wanted_channels) != 0) {
      if (const int e = snd_pcm_hw_params_set_channels_near(pcm.pcm, hw.params, &channels); e < 0)
        return std::unexpected(alsa_error("channels", e));
    }
    config.channels = static_cast<u16>(channels);
    // A wish, not a demand: a device fixed at 44100 Hz reports 44100.
    unsigned rate = 48000;
    int dir = 0;
    if (const int e = snd_pcm_hw_params_set_rate_near(pcm.pcm, hw.params, &rate, &dir); e < 0)
      return std::unexpected(alsa_error("rate", e));
    config.sample_rate = rate;
    return config;
  }

 public:
  std::expected<std::unique_ptr<OutputStream>, std::string> build_output_stream(
      std::string_view device, const StreamConfig& config, DataCallback data, ErrorCallback error) override {
    return std::visit(
        [&](auto& callback) -> std::expected<std::unique_ptr<OutputStream>, std::string> {
          return build<typename CallbackSample<std::remove_cvref_t<decltype(callback)>>::type>(
              device, config, std::move(callback), std::move(error));
        },
        data);
  }


  MonotonicClock clock_;
};

}  // namespace alsa_audio_io_cpp

// Counts from an arbitrary origin, so only differences between two readings mean anything, which
// is how PacedStream uses it.
MonotonicClock steady_monotonic_clock() {
  return [] { return std::chrono::steady_clock::now().time_since_epoch(); };
}

// The message handler goes in before the object exists, so even its first device call is covered.
std::unique_ptr<AudioIo> alsa_audio_io(MonotonicClock clock) {
  alsa_audio_io_cpp::route_library_messages();
  return std::make_unique<alsa_audio_io_cpp::AlsaAudioIo>(std::move(clock));
}

}  // namespace varlen::client
