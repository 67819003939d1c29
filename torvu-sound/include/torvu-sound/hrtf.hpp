#pragma once

// The HRTF renderer: each playing source's spatial part is convolved, per block, with the
// left-ear and right-ear responses of its direction as seen from the listener, by overlap-save
// fast convolution. Direction and gain are interpolated over four sub-blocks of 513 frames.
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "torvu-resource/resource.hpp"
#include "torvu-sound/face_bsp.hpp"
#include "torvu-sound/frame.hpp"
#include "torvu-sound/hrir.hpp"

namespace torvu::sound {

inline constexpr usize kHrtfBlockLen = 513;
inline constexpr usize kHrtfInterpolationSteps = 4;
// The block length the HRTF renderer needs: 2052 frames.
inline constexpr usize kHrtfRenderFrames = kHrtfBlockLen * kHrtfInterpolationSteps;

// A planned real single-precision transform of one length (it keeps scratch space: each
// processor owns its own).
class FftPlan;

class HrtfProcessor {
 public:
  // Spectra of every point, the face tree, work buffers and plans. The transform length is at
  // least the response length + block_len - 1, rounded up to an even length with small factors.
  // Spectra hold the fft_len / 2 + 1 bins of a real transform.
  static std::expected<HrtfProcessor, std::string> create(const HrirSphere& sphere, usize interpolation_steps,
                                                          usize block_len);

  usize fft_len() const { return fft_len_; }
  usize block_len() const { return block_len_; }
  usize interpolation_steps() const { return interpolation_steps_; }
  const HrtfSphere& hrtf_sphere() const { return *sphere_; }

  // Adds the two ears' convolution of the left channel of `input` (exactly steps x block_len
  // frames) into `output` (at least as long), the direction moving linearly from `prev_dir` to
  // `new_dir` and the gain from `prev_gain` to `new_gain` over the sub-blocks. `prev_samples` holds
  // the source's last input samples. Gives false, doing nothing, for a block of another length.
  bool process(std::span<const Frame> input, std::span<Frame> output, glm::vec3 prev_dir, glm::vec3 new_dir,
               f32 prev_gain, f32 new_gain, std::vector<f32>& prev_samples);

  // A copy shares the read-only sphere and plans transforms of its own.
  HrtfProcessor(const HrtfProcessor& other);
  HrtfProcessor& operator=(const HrtfProcessor& other);
  HrtfProcessor(HrtfProcessor&&) noexcept = default;
  HrtfProcessor& operator=(HrtfProcessor&&) noexcept = default;

 private:
  HrtfProcessor() = default;

  std::shared_ptr<const HrtfSphere> sphere_;
  std::shared_ptr<FftPlan> fft_;
  std::shared_ptr<FftPlan> ifft_;
  usize fft_len_ = 0;
  usize prev_len_ = 0;
  usize block_len_ = 0;
  usize interpolation_steps_ = 0;
  std::vector<f32> in_buffer_;
  std::vector<Complex> spectrum_;
  std::vector<Complex> scratch_;
  std::vector<f32> left_out_;
  std::vector<f32> right_out_;
  std::vector<Complex> left_hrtf_;
  std::vector<Complex> right_hrtf_;
};

struct HrtfRenderer {
  std::optional<Resource<HrirSphereResourceData>> hrir_resource;
  std::optional<HrtfProcessor> processor;
  // Building failed for this resource: not tried again (the reason was logged once).
  bool build_failed = false;

  HrtfRenderer() = default;
  // Builds the processor at once when the resource is already loaded.
  explicit HrtfRenderer(std::optional<Resource<HrirSphereResourceData>> resource);

  // Builds the processor once the HRIR data has loaded; call from the main thread (the mixer
  // never builds it). True when a processor is ready.
  bool prepare();
};

}  // namespace torvu::sound
