/*
 * Acts as an audio device that plays nothing: device and stream calls are noted in events, and
 * callbacks run only when asked for. The build calls give the caller ownership of a stream, while
 * this object keeps plain pointers to the open streams and to the newest of each kind. The pull
 * calls run the newest output stream's callback and return what it wrote; the push calls feed a
 * block to the newest input stream. Preset errors and refused buffer sizes make chosen calls fail.
 * Streams and this object may be destroyed in either order, as each side unhooks itself from the
 * other.
 */
#include "client/audio/fake_audio_io.hpp"

#include <vector>

#include <fmt/format.h>

#include "torvu-core/panic.hpp"

namespace varlen::client {

// io_ becomes null once the owning object is destroyed; from then on play and pause succeed
// without doing anything.
class FakeAudioIo::Stream final : public OutputStream {
 public:
  Stream(FakeAudioIo& io, StreamConfig config, DataCallback data, ErrorCallback error)
      : io_(&io), config_(config), data_(std::move(data)), error_(std::move(error)) {
    // Stores the stream's own address, so a stream must stay where it was built; the build call
    // creates it on the heap.
    io_->open_.outputs.push_back(this);
  }
  ~Stream() override {
    if (io_ == nullptr) return;
    io_->events.push_back("close");
    // Cleared only if this is still the newest stream, so closing a replaced stream leaves its
    // successor in use. Closing the newest one does not bring an older open stream back.
    if (io_->live_ == this) io_->live_ = nullptr;
    std::erase(io_->open_.outputs, this);
  }
  std::expected<void, std::string> play() override {
    if (io_ == nullptr) return {};
    // Noted before the preset error is checked, so a failed attempt shows in events too.
    io_->events.push_back("play");
    if (io_->play_error) return std::unexpected(*io_->play_error);
    return {};
  }
  std::expected<void, std::string> pause() override {
    if (io_ != nullptr) io_->events.push_back("pause");
    return {};
  }

  // T must be the sample type of the callback the stream was built with; any other type panics.
  // Unlike push on the input side, it doesn't depend on play having been called.
  template <class T>
  std::vector<T> pull(std::size_t frames) {
    auto* callback = std::get_if<std::function<void(std::span<T>)>>(&data_);
    if (callback == nullptr) torvu::panic("fake audio: the stream writes another sample type");
    // Sized in samples, not frames: 4 frames of 2 channels give 8, and a channel count of 0 is
    // treated as 1. The vector starts zeroed, so samples the callback leaves alone read as
    // silence.
    std::vector<T> out(frames * std::max<std::size_t>(config_.channels, 1));
    (*callback)(out);
    return out;
  }

  FakeAudioIo* io_;
  StreamConfig config_;
  DataCallback data_;
  ErrorCallback error_;
};

std::expected<std::vector<AudioDevice>, std::string> FakeAudioIo::devices() {
  events.push_back("devices");
  // An unset list stands for a failed query, whereas an empty list is a valid answer with no
  // devices.
  if (!device_list) return std::unexpected(std::string("device list unavailable"));
  return *device_list;
}

std::expected<DeviceConfig, std::string> FakeAudioIo::default_output_config(std::string_view device) {
  events.push_back(fmt::format("config {}", device));
  if (config_error) return std::unexpected(*config_error);
  return config;
}

std::expected<std::unique_ptr<OutputStream>, std::string> FakeAudioIo::build_output_stream(
    std::string_view device, const StreamConfig& stream_config, DataCallback data, ErrorCallback error) {
  events.push_back(fmt::format("build {} {}", device, buffer_size_text(stream_config.buffer_size)));
  // A refusal comes before the stream is built, so the current live stream stays as it was.
  if (refused_buffer_sizes.contains(stream_config.buffer_size.frames))
    return std::unexpected(fmt::format("{} not supported", buffer_size_text(stream_config.buffer_size)));
  auto stream = std::make_unique<Stream>(*this, stream_config, std::move(data), std::move(error));
  // Later pull calls and stream errors go to this stream, even if an older one is still open.
  live_ = stream.get();
  return stream;
}

const StreamConfig& FakeAudioIo::stream_config() const {
  // The reference returned points into the live stream and is valid only while that stream exists.
  if (live_ == nullptr) torvu::panic("fake audio: no open stream");
  return live_->config_;
}

std::vector<f32> FakeAudioIo::pull_f32(std::size_t frames) {
  if (live_ == nullptr) torvu::panic("fake audio: no open stream");
  return live_->pull<f32>(frames);
}
std::vector<i16> FakeAudioIo::pull_i16(std::size_t frames) {
  if (live_ == nullptr) torvu::panic("fake audio: no open stream");
  return live_->pull<i16>(frames);
}
std::vector<u16> FakeAudioIo::pull_u16(std::size_t frames) {
  if (live_ == nullptr) torvu::panic("fake audio: no open stream");
  return live_->pull<u16>(frames);
}

void FakeAudioIo::raise_stream_error(std::string_view text) {
  if (live_ == nullptr) torvu::panic("fake audio: no open stream");
  // Runs the stream's error callback directly, before this call returns.
  live_->error_(text);
}

// Mirrors the output stream, but also tracks whether it is playing, since that decides if pushed
// blocks arrive.
class FakeAudioIo::Input final : public InputStream {
 public:
  Input(FakeAudioIo& io, StreamConfig config, InputDataCallback data, ErrorCallback error)
      : io_(&io), config_(config), data_(std::move(data)), error_(std::move(error)) {
    io_->open_.inputs.push_back(this);
  }
  ~Input() override {
    if (io_ == nullptr) return;
    io_->events.push_back("input close");
    if (io_->live_input_ == this) io_->live_input_ = nullptr;
    std::erase(io_->open_.inputs, this);
  }
  std::expected<void, std::string> play() override {
    if (io_ != nullptr) io_->events.push_back("input play");
    // Set even when the owning object is gone, as the flag belongs to the stream.
    playing_ = true;
    return {};
  }
  std::expected<void, std::string> pause() override {
    if (io_ != nullptr) io_->events.push_back("input pause");
    playing_ = false;
    return {};
  }

  template <class T>
  void push(std::span<const T> block) {
    auto* callback = std::get_if<std::function<void(std::span<const T>)>>(&data_);
    // Checked before playing_, so a wrong sample type panics even on a paused stream.
    if (callback == nullptr) torvu::panic("fake audio: the input stream reads another sample type");
    // Blocks pushed before play or during a pause are dropped, not queued.
    if (playing_) (*callback)(block);
  }

  FakeAudioIo* io_;
  StreamConfig config_;
  InputDataCallback data_;
  ErrorCallback error_;
  bool playing_ = false;
};

// Streams may outlive this object. Clearing their back pointers keeps their destructors from
// reaching into the destroyed lists.
FakeAudioIo::~FakeAudioIo() {
  for (Stream* stream : open_.outputs) stream->io_ = nullptr;
  for (Input* input : open_.inputs) input->io_ = nullptr;
}

std::expected<DeviceConfig, std::string> FakeAudioIo::default_input_config(std::string_view device) {
  events.push_back(fmt::format("input config {}", device));
  if (input_config_error) return std::unexpected(*input_config_error);
  return input_config;
}

std::expected<std::unique_ptr<InputStream>, std::string> FakeAudioIo::build_input_stream(
    std::string_view device, const StreamConfig& stream_config, InputDataCallback data, ErrorCallback error) {
  events.push_back(fmt::format("build input {} {}", device, buffer_size_text(stream_config.buffer_size)));
  // Input has its own set of refused sizes, so either direction can fail alone.
  if (refused_input_buffer_sizes.contains(stream_config.buffer_size.frames))
    return std::unexpected(fmt::format("{} not supported", buffer_size_text(stream_config.buffer_size)));
  auto stream = std::make_unique<Input>(*this, stream_config, std::move(data), std::move(error));
  live_input_ = stream.get();
  return stream;
}

const StreamConfig& FakeAudioIo::input_stream_config() const {
  if (live_input_ == nullptr) torvu::panic("fake audio: no open input stream");
  return live_input_->config_;
}

// Without an open input stream the answer is false, whereas the other input calls panic.
bool FakeAudioIo::input_playing() const { return live_input_ != nullptr && live_input_->playing_; }

void FakeAudioIo::push_f32(std::span<const f32> block) {
  if (live_input_ == nullptr) torvu::panic("fake audio: no open input stream");
  // The sample type is deduced from the span, so each push call reaches only a stream built for
  // that type.
  live_input_->push(block);
}
void FakeAudioIo::push_i16(std::span<const i16> block) {
  if (live_input_ == nullptr) torvu::panic("fake audio: no open input stream");
  live_input_->push(block);
}
void FakeAudioIo::push_u16(std::span<const u16> block) {
  if (live_input_ == nullptr) torvu::panic("fake audio: no open input stream");
  live_input_->push(block);
}

void FakeAudioIo::raise_input_error(std::string_view text) {
  if (live_input_ == nullptr) torvu::panic("fake audio: no open input stream");
  live_input_->error_(text);
}

}  // namespace varlen::client
