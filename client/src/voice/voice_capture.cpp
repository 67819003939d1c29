#include "client/voice/voice_capture.hpp"

#include <fmt/format.h>

#include "client/audio/sound_server.hpp"
#include "torvu-core/panic.hpp"

namespace varlen::client {

bool VoiceFrameChannel::try_send(VoiceFrameSamples frame) {
  std::lock_guard lock(mutex_);
  if (closed_ || frames_.size() >= capacity_) return false;
  frames_.push_back(std::move(frame));
  return true;
}

std::optional<VoiceFrameSamples> VoiceFrameChannel::try_recv() {
  std::lock_guard lock(mutex_);
  if (frames_.empty()) return std::nullopt;
  VoiceFrameSamples frame = std::move(frames_.front());
  frames_.pop_front();
  return frame;
}

void VoiceFrameChannel::clear() {
  std::lock_guard lock(mutex_);
  frames_.clear();
}

void VoiceFrameChannel::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  frames_.clear();
}

bool VoiceFrameChannel::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

VoiceCapture::VoiceCapture(const VoiceCapture&) {
  torvu::panic(
      "not implemented: VoiceCapture cannot be cloned: the audio input stream cannot be shared between "
      "copies");
}

VoiceCapture& VoiceCapture::operator=(const VoiceCapture& other) {
  if (this != &other) *this = VoiceCapture(other);
  return *this;
}

VoiceCapture::~VoiceCapture() {
  if (channel_) channel_->close();
}

std::expected<VoiceCapture, std::string> VoiceCapture::start(const std::optional<std::string>& device,
                                                             game::f32) {
  return std::unexpected(fmt::format("no capture stream for device '{}'", device.value_or("default")));
}

std::optional<VoiceFrameSamples> VoiceCapture::try_recv() {
  return channel_ ? channel_->try_recv() : std::nullopt;
}

std::vector<std::string> enumerate_input_devices() {
  return sound_server::device_names(sound_server::DeviceKind::Source);
}

std::string voice_capture::resolve_pretty(std::string_view name) {
  const auto description = sound_server::device_description(sound_server::DeviceKind::Source, name);
  return description ? sound_server::clean_description(*description) : std::string(name);
}

}  // namespace varlen::client
