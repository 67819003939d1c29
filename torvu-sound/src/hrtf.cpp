/*
 * Places a sound in space by filtering it with left and right ear responses in the frequency
 * domain. Building a processor transforms the sphere's responses once and creates the lookup tree.
 * Processing then goes through the input in sub-blocks, interpolating direction and gain, looking
 * up a pair of spectra and adding the filtered signal to the output. The caller keeps the signal
 * history between calls, while the last spectra found stay in the processor. The renderer gets its
 * processor once the HRIR resource has loaded.
 */
#include "torvu-sound/hrtf.hpp"

#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "torvu-core/log.hpp"

namespace torvu::sound {

// A real transform of one even length: forward real -> length/2 + 1 bins, inverse back.
// kiss_fftr keeps scratch space in its configuration, so every processor owns its plans.
class FftPlan {
 public:
  FftPlan(usize length, bool inverse)
      : config_(kiss_fftr_alloc(static_cast<int>(length), inverse ? 1 : 0, nullptr, nullptr)), inverse_(inverse),
        length_(length) {}
  ~FftPlan() { kiss_fftr_free(config_); }
  FftPlan(const FftPlan&) = delete;
  FftPlan& operator=(const FftPlan&) = delete;

  bool ok() const { return config_ != nullptr; }
  usize length() const { return length_; }
  bool inverse() const { return inverse_; }
  void forward(const f32* in, Complex* out) const { kiss_fftr(config_, in, reinterpret_cast<kiss_fft_cpx*>(out)); }
  void backward(const Complex* in, f32* out) const {
    kiss_fftri(config_, reinterpret_cast<const kiss_fft_cpx*>(in), out);
  }

 private:
  kiss_fftr_cfg config_;
  bool inverse_;
  usize length_;
};

// Complex arrays are handed to kiss_fft by pointer cast, which needs both types to have the same
// size.
static_assert(sizeof(Complex) == sizeof(kiss_fft_cpx));

namespace hrtf_cpp {

// The smallest length of at least `n` whose factors are 2, 3 and 5: kiss_fft runs such lengths
// without a temporary buffer per call.
usize smooth_length(usize n) {
  // Even, for the real transform.
  for (usize m = n + (n % 2);; m += 2) {
    // For n = 13 the search starts at 14, where a factor 7 remains, and stops at 16.
    usize r = m;
    for (const usize f : {2, 3, 5}) {
      while (r % f == 0) r /= f;
    }
    if (r == 1) return m;
  }
}

// The response's spectrum: the fft_len / 2 + 1 bins of its zero-padded real transform.
std::vector<Complex> make_hrtf(const std::vector<f32>& hrir, usize fft_len, const FftPlan& plan) {
  std::vector<f32> input(fft_len, 0.0f);
  std::copy_n(hrir.begin(), std::min(hrir.size(), fft_len), input.begin());
  std::vector<Complex> spectrum(fft_len / 2 + 1);
  plan.forward(input.data(), spectrum.data());
  return spectrum;
}

// Plain products: std::complex's operator* checks for infinities through a library call.
void multiply(const Complex* a, const Complex* b, Complex* out, usize count) {
  const f32* x = reinterpret_cast<const f32*>(a);
  const f32* y = reinterpret_cast<const f32*>(b);
  f32* z = reinterpret_cast<f32*>(out);
  for (usize i = 0; i < count; ++i) {
    // Both parts are computed before either is stored, so out may be the same array as a or b.
    const f32 re = x[2 * i] * y[2 * i] - x[2 * i + 1] * y[2 * i + 1];
    const f32 im = x[2 * i] * y[2 * i + 1] + x[2 * i + 1] * y[2 * i];
    z[2 * i] = re;
    z[2 * i + 1] = im;
  }
}

}  // namespace hrtf_cpp

std::expected<HrtfProcessor, std::string> HrtfProcessor::create(const HrirSphere& sphere, usize interpolation_steps,
                                                                usize block_len) {
  if (sphere.points.empty()) return std::unexpected(std::string("the HRIR sphere has no points"));
  if (block_len == 0 || interpolation_steps == 0) return std::unexpected(std::string("empty HRTF blocks"));
  HrtfProcessor processor;
  // Overlap-save needs at least response + block - 1 samples, or circular wrap-around would reach
  // the part that is kept. A response of 512 with blocks of 128 needs 639, which becomes 640 and
  // leaves a history of 512.
  processor.fft_len_ = hrtf_cpp::smooth_length(std::max<usize>(sphere.length, 1) + block_len - 1);
  processor.prev_len_ = processor.fft_len_ - block_len;
  processor.block_len_ = block_len;
  processor.interpolation_steps_ = interpolation_steps;
  auto fft = std::make_shared<FftPlan>(processor.fft_len_, false);
  auto ifft = std::make_shared<FftPlan>(processor.fft_len_, true);
  if (!fft->ok() || !ifft->ok()) return std::unexpected(std::string("the transform cannot be planned"));

  auto sphere_out = std::make_shared<HrtfSphere>();
  sphere_out->length = sphere.length;
  sphere_out->points.reserve(sphere.points.size());
  std::vector<glm::vec3> positions;
  positions.reserve(sphere.points.size());
  for (const HrirPoint& point : sphere.points) {
    sphere_out->points.push_back(HrtfPoint{point.pos, hrtf_cpp::make_hrtf(point.left_hrir, processor.fft_len_, *fft),
                                           hrtf_cpp::make_hrtf(point.right_hrir, processor.fft_len_, *fft)});
    positions.push_back(point.pos);
  }
  auto bsp = FaceBsp::create(sphere.faces, positions);
  if (!bsp) return std::unexpected(std::move(bsp.error()));
  sphere_out->face_bsp = std::move(*bsp);

  // Gives the first process call usable spectra even if its lookup misses; points[0] exists
  // because an empty sphere was refused above.
  processor.left_hrtf_ = sphere_out->points[0].left_hrtf;
  processor.right_hrtf_ = sphere_out->points[0].right_hrtf;
  processor.in_buffer_.assign(processor.fft_len_, 0.0f);
  processor.left_out_.assign(processor.fft_len_, 0.0f);
  processor.right_out_.assign(processor.fft_len_, 0.0f);
  processor.spectrum_.assign(processor.fft_len_ / 2 + 1, Complex{});
  processor.scratch_.assign(processor.fft_len_ / 2 + 1, Complex{});
  processor.sphere_ = std::move(sphere_out);
  processor.fft_ = std::move(fft);
  processor.ifft_ = std::move(ifft);
  return processor;
}

// Shares the sphere, duplicates the buffers and current spectra, and plans new transforms of the
// same length.
HrtfProcessor::HrtfProcessor(const HrtfProcessor& other)
    : sphere_(other.sphere_),
      fft_(other.fft_ ? std::make_shared<FftPlan>(other.fft_->length(), false) : nullptr),
      ifft_(other.ifft_ ? std::make_shared<FftPlan>(other.ifft_->length(), true) : nullptr),
      fft_len_(other.fft_len_),
      prev_len_(other.prev_len_),
      block_len_(other.block_len_),
      interpolation_steps_(other.interpolation_steps_),
      in_buffer_(other.in_buffer_),
      spectrum_(other.spectrum_),
      scratch_(other.scratch_),
      left_out_(other.left_out_),
      right_out_(other.right_out_),
      left_hrtf_(other.left_hrtf_),
      right_hrtf_(other.right_hrtf_) {}

HrtfProcessor& HrtfProcessor::operator=(const HrtfProcessor& other) {
  // Goes through the copy constructor, so the assigned processor also gets plans of its own.
  if (this != &other) *this = HrtfProcessor(other);
  return *this;
}

// Adds to output without clearing it, so several sources can be mixed into one block. It reads
// only the left channel of input. prev_samples is the history of one source and must come back
// unchanged on that source's next call. A wrong frame count returns false before anything is
// modified.
bool HrtfProcessor::process(std::span<const Frame> input, std::span<Frame> output, glm::vec3 prev_dir,
                            glm::vec3 new_dir, f32 prev_gain, f32 new_gain, std::vector<f32>& prev_samples) {
  const usize expected = block_len_ * interpolation_steps_;
  if (input.size() != expected || output.size() < expected) return false;
  // A new source, or a history of another length, starts from silence.
  if (prev_samples.size() != prev_len_) prev_samples.assign(prev_len_, 0.0f);
  // kiss_fft does not normalise: a forward and an inverse transform together multiply the signal
  // by fft_len_.
  const f32 scale = 1.0f / static_cast<f32>(fft_len_);
  for (usize k = 0; k < interpolation_steps_; ++k) {
    // With 4 steps t is 0.25, 0.5, 0.75 and 1, so the last sub-block arrives at new_dir and
    // new_gain.
    const f32 t = static_cast<f32>(k + 1) / static_cast<f32>(interpolation_steps_);
    const glm::vec3 direction = prev_dir + (new_dir - prev_dir) * t;
    // A lookup that misses its face keeps the spectra of the previous one.
    sphere_->sample_bilinear(left_hrtf_, right_hrtf_, direction);

    // Overlap-save: the last prev_len input samples, then the new sub-block. Both ears hear the
    // same input, so one forward transform serves both.
    std::copy(prev_samples.begin(), prev_samples.end(), in_buffer_.begin());
    const usize offset = k * block_len_;
    for (usize i = 0; i < block_len_; ++i) in_buffer_[prev_len_ + i] = input[offset + i].left;
    // Keeps the newest samples for the next sub-block: with a history of 512 and blocks of 128,
    // these are 384 old ones and 128 new.
    std::copy_n(in_buffer_.end() - static_cast<std::ptrdiff_t>(prev_len_), prev_len_, prev_samples.begin());
    fft_->forward(in_buffer_.data(), spectrum_.data());
    const usize bins = spectrum_.size();
    // The product goes to scratch_ because spectrum_ is needed again for the right ear. The bin
    // counts agree because all spectra come from the same fft_len_.
    hrtf_cpp::multiply(spectrum_.data(), left_hrtf_.data(), scratch_.data(), bins);
    ifft_->backward(scratch_.data(), left_out_.data());
    hrtf_cpp::multiply(spectrum_.data(), right_hrtf_.data(), scratch_.data(), bins);
    ifft_->backward(scratch_.data(), right_out_.data());

    const f32 g = (prev_gain + (new_gain - prev_gain) * t) * scale;
    for (usize i = 0; i < block_len_; ++i) {
      // The first prev_len_ results hold the circular wrap-around and are skipped.
      output[offset + i].left += left_out_[prev_len_ + i] * g;
      output[offset + i].right += right_out_[prev_len_ + i] * g;
    }
  }
  return true;
}

HrtfRenderer::HrtfRenderer(std::optional<Resource<HrirSphereResourceData>> resource) : hrir_resource(std::move(resource)) {
  prepare();
}

// Can be called repeatedly. While the data is not ready it returns false and the next call tries
// again; a load or build error sets build_failed, which stops further tries and repeated log
// messages.
bool HrtfRenderer::prepare() {
  if (processor) return true;
  if (!hrir_resource || build_failed) return false;
  std::optional<HrirSphere> sphere;
  {
    auto guard = hrir_resource->untyped.lock();
    auto* ok = guard->state.as_ok();
    if (ok == nullptr) {
      if (guard->state.is_load_error() && !build_failed) {
        build_failed = true;
        Log::err("The HRIR data set failed to load; sources play without HRTF: " + guard->state.to_string());
      }
      return false;
    }
    auto* data = dynamic_cast<HrirSphereResourceData*>(&ok->data.get());
    if (data == nullptr || !data->hrir_sphere) return false;
    // Copied out so that the lock is released before the costly build below, which transforms
    // every response.
    sphere = *data->hrir_sphere;
  }
  auto built = HrtfProcessor::create(*sphere, kHrtfInterpolationSteps, kHrtfBlockLen);
  if (!built) {
    build_failed = true;
    Log::err("The HRTF processor cannot be built from its HRIR data set: " + built.error());
    return false;
  }
  processor = std::move(*built);
  return true;
}

}  // namespace torvu::sound
