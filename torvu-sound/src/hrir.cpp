/*
 * Decodes HRIR sphere data from bytes and brings its responses to a requested sample rate. After a
 * 20-byte header come the face indices, then for each vertex its position, left response and right
 * response, read strictly in that order. Counts and total size are checked before the body is
 * read, and the later reads rely on that. The file and resource-loader entry points both fetch the
 * bytes and end in the same parser.
 */
#include "torvu-sound/hrir.hpp"

#include <samplerate.h>

#include <cmath>
#include <cstring>

#include "torvu-core/io.hpp"

namespace torvu::sound {

std::string HrtfError::to_string() const {
  switch (kind_) {
    case Kind::IoError:
      return text_;
    case Kind::InvalidFileFormat:
      return "Invalid file format";
    case Kind::InvalidLength:
      return "Invalid length " + std::to_string(length_);
  }
  return {};
}

std::string HrtfError::debug() const {
  switch (kind_) {
    case Kind::IoError:
      return "IoError(\"" + text_ + "\")";
    case Kind::InvalidFileFormat:
      return "InvalidFileFormat";
    case Kind::InvalidLength:
      return "InvalidLength(" + std::to_string(length_) + ")";
  }
  return {};
}

namespace hrir_cpp {

constexpr usize kHeaderSize = 20;

// Reads 4-byte values in host byte order; memcpy puts no alignment demand on the input. There is
// no bounds check, so the size must be verified before the reads.
class Cursor {
 public:
  explicit Cursor(std::span<const u8> bytes) : bytes_(bytes) {}
  u32 u32_at() {
    u32 v = 0;
    std::memcpy(&v, bytes_.data() + at_, 4);
    at_ += 4;
    return v;
  }
  f32 f32_at() {
    f32 v = 0;
    std::memcpy(&v, bytes_.data() + at_, 4);
    at_ += 4;
    return v;
  }

 private:
  std::span<const u8> bytes_;
  usize at_ = 0;
};

HrtfError short_file() { return HrtfError::io_error("failed to fill whole buffer"); }

// One windowed-sinc converter for the whole file; each response is converted from a fresh state.
class Resampler {
 public:
  Resampler(f64 ratio, usize out_length) : ratio_(ratio), out_length_(out_length) {
    int error = 0;
    state_ = src_new(SRC_SINC_BEST_QUALITY, 1, &error);
  }
  ~Resampler() {
    if (state_ != nullptr) src_delete(state_);
  }
  // A copy would hold the same converter state, and both destructors would delete it.
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;

  bool ok() const { return state_ != nullptr; }

  // The response at the target rate, exactly `out_length` samples (the tail is cut or padded).
  std::vector<f32> convert(const std::vector<f32>& input) {
    src_reset(state_);
    std::vector<f32> out(out_length_ + 64, 0.0f);
    SRC_DATA data{};
    data.data_in = input.data();
    data.input_frames = static_cast<long>(input.size());
    data.data_out = out.data();
    data.output_frames = static_cast<long>(out.size());
    // The whole response is passed in one call, so the converter is told that no more input
    // follows and can flush its tail.
    data.end_of_input = 1;
    data.src_ratio = ratio_;
    usize produced = 0;
    // If conversion fails, produced stays 0 and the loop below turns the whole response into
    // silence.
    if (src_process(state_, &data) == 0) produced = static_cast<usize>(data.output_frames_gen);
    out.resize(out_length_);
    for (usize i = produced; i < out_length_; ++i) out[i] = 0.0f;
    return out;
  }

 private:
  SRC_STATE* state_ = nullptr;
  f64 ratio_;
  usize out_length_;
};

}  // namespace hrir_cpp

std::expected<HrirSphere, HrtfError> HrirSphere::read(std::span<const u8> bytes, u32 target_sample_rate) {
  using namespace hrir_cpp;
  if (bytes.size() < 4) return std::unexpected(short_file());
  if (std::memcmp(bytes.data(), "HRIR", 4) != 0) return std::unexpected(HrtfError::invalid_file_format());
  if (bytes.size() < kHeaderSize) return std::unexpected(short_file());
  Cursor cursor(bytes.subspan(4));
  const u32 sample_rate = cursor.u32_at();
  const u32 length = cursor.u32_at();
  if (length == 0 || length > kMaxHrirLength) return std::unexpected(HrtfError::invalid_length(length));
  const u32 vertex_count = cursor.u32_at();
  const u32 index_count = cursor.u32_at();
  if (sample_rate == 0 || target_sample_rate == 0 || index_count % 3 != 0) {
    return std::unexpected(HrtfError::invalid_file_format());
  }
  // Everything announced must be there before anything is allocated for it.
  const u64 needed = kHeaderSize + 4ull * index_count + static_cast<u64>(vertex_count) * (12ull + 8ull * length);
  if (needed > bytes.size()) return std::unexpected(short_file());

  const f64 ratio = static_cast<f64>(target_sample_rate) / static_cast<f64>(sample_rate);
  usize out_length = length;
  // Stays empty when the rates match; the responses are then kept at their stored length.
  std::optional<Resampler> resampler;
  if (ratio != 1.0) {
    // For example, 512 samples going from 44100 to 48000 Hz give 557.28, rounded to 557. The limit
    // is checked again because upsampling lengthens the response.
    out_length = static_cast<usize>(std::llround(static_cast<f64>(length) * ratio));
    if (out_length == 0 || out_length > kMaxHrirLength) return std::unexpected(HrtfError::invalid_length(out_length));
    resampler.emplace(ratio, out_length);
    if (!resampler->ok()) return std::unexpected(HrtfError::io_error("the sample-rate converter cannot be set up"));
  }

  HrirSphere sphere;
  sphere.length = out_length;
  sphere.faces.reserve(index_count / 3);
  for (u32 i = 0; i < index_count / 3; ++i) {
    // Braced initialisers are evaluated left to right, so the three reads fill a, b and c in file
    // order.
    Face face{cursor.u32_at(), cursor.u32_at(), cursor.u32_at()};
    // FaceBsp and HrtfSphere index the points with these values directly, so an index out of range
    // has to be refused here.
    if (face.a >= vertex_count || face.b >= vertex_count || face.c >= vertex_count) {
      return std::unexpected(HrtfError::invalid_file_format());
    }
    sphere.faces.push_back(face);
  }
  sphere.points.reserve(vertex_count);
  std::vector<f32> response(length);
  const auto read_response = [&]() {
    for (f32& v : response) {
      v = cursor.f32_at();
      // A damaged response must not carry non-finite values into every mix.
      if (!std::isfinite(v)) v = 0.0f;
    }
    // Either branch yields a new vector, so response can be refilled for the next ear.
    return resampler ? resampler->convert(response) : response;
  };
  for (u32 i = 0; i < vertex_count; ++i) {
    HrirPoint point;
    point.pos.x = cursor.f32_at();
    point.pos.y = cursor.f32_at();
    point.pos.z = cursor.f32_at();
    point.left_hrir = read_response();
    point.right_hrir = read_response();
    sphere.points.push_back(std::move(point));
  }
  return sphere;
}

std::expected<HrirSphere, HrtfError> HrirSphere::from_file(const std::filesystem::path& path,
                                                           u32 target_sample_rate) {
  auto bytes = io::load_file(path);
  if (!bytes) return std::unexpected(HrtfError::io_error(bytes.error().to_string()));
  return read(*bytes, target_sample_rate);
}

// Only the region is entered; the sphere's data does not pass through the visitor.
VisitResult HrirSphereResourceData::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  return {};
}

namespace hrir_cpp {
// Both parameters are taken by value so that they live in the coroutine frame across the
// suspension.
Task<ResourceLoader::LoadResult> load_sphere(std::filesystem::path path, SharedResourceIo io) {
  auto bytes = co_await io->load_file(path);
  if (!bytes) co_return std::unexpected(LoadError::from(std::move(bytes.error())));
  auto sphere = HrirSphere::read(*bytes, kHrirTargetRate);
  if (!sphere) co_return std::unexpected(LoadError::from(std::move(sphere.error())));
  co_return std::make_unique<HrirSphereResourceData>(std::move(*sphere));
}
}  // namespace hrir_cpp

// Not a coroutine itself, so the coroutine behind the task does not capture this loader.
Task<ResourceLoader::LoadResult> HrirSphereLoader::load(std::filesystem::path path, SharedResourceIo io) const {
  return hrir_cpp::load_sphere(std::move(path), std::move(io));
}

}  // namespace torvu::sound

namespace torvu {
template class ReflectedAs<sound::HrirSphereResourceData, ResourceData>;
}  // namespace torvu
