#pragma once

// Head-related impulse responses on a sphere of measurement points joined into triangles, read
// from the "HRIR" file format and brought to the engine's 44 100 Hz; and their resource form.
//
// File (little-endian, no padding): "HRIR", u32 sample_rate, u32 length (samples per response),
// u32 vertex_count, u32 index_count, index_count u32 indices (triples form faces), then per
// point x, y, z (f32), `length` f32 of the left response and `length` f32 of the right one.
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "torvu-core/reflect/record.hpp"
#include "torvu-resource/loader.hpp"
#include "torvu-resource/resource_data.hpp"

namespace torvu::sound {

// Responses longer than this are refused (and no resampled response may grow past it).
inline constexpr usize kMaxHrirLength = 8192;
inline constexpr u32 kHrirTargetRate = 44100;

class HrtfError {
 public:
  enum class Kind : u8 { IoError, InvalidFileFormat, InvalidLength };

  static HrtfError io_error(std::string text) { return HrtfError(Kind::IoError, std::move(text), 0); }
  static HrtfError invalid_file_format() { return HrtfError(Kind::InvalidFileFormat, {}, 0); }
  static HrtfError invalid_length(usize length) { return HrtfError(Kind::InvalidLength, {}, length); }

  Kind kind() const { return kind_; }
  usize length() const { return length_; }
  // The I/O error's text, "Invalid file format", "Invalid length {}".
  std::string to_string() const;
  // IoError("..."), InvalidFileFormat, InvalidLength(0)
  std::string debug() const;

 private:
  HrtfError(Kind kind, std::string text, usize length) : kind_(kind), text_(std::move(text)), length_(length) {}
  Kind kind_;
  std::string text_;
  usize length_;
};

struct Face {
  usize a = 0;
  usize b = 0;
  usize c = 0;
  friend bool operator==(const Face&, const Face&) = default;
};

struct HrirPoint {
  glm::vec3 pos{0.0f};
  std::vector<f32> left_hrir;
  std::vector<f32> right_hrir;
};

struct HrirSphere {
  // Samples per response, as brought to the target rate (all responses have this length).
  usize length = 0;
  std::vector<HrirPoint> points;
  std::vector<Face> faces;

  // Every count is checked against the size of `bytes` before anything is allocated; faces
  // must be whole triangles over existing points, the rate above 0 and the length at most 8192.
  static std::expected<HrirSphere, HrtfError> read(std::span<const u8> bytes, u32 target_sample_rate);
  static std::expected<HrirSphere, HrtfError> from_file(const std::filesystem::path& path, u32 target_sample_rate);
};

// The resource form of a sphere (extension "hrir").
class HrirSphereResourceData final : public ReflectedAs<HrirSphereResourceData, ResourceData> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("c92a0fa3-0ed3-49a9-be44-8f06271c6be2");

  std::optional<HrirSphere> hrir_sphere;

  HrirSphereResourceData() = default;
  explicit HrirSphereResourceData(HrirSphere sphere) : hrir_sphere(std::move(sphere)) {}

  Uuid type_uuid() const override { return kTypeUuid; }
  VisitResult visit(std::string_view name, Visitor& visitor) override;
  std::unique_ptr<ResourceData> try_clone_box() const override {
    return std::make_unique<HrirSphereResourceData>(*this);
  }

  TORVU_REFLECT(HrirSphereResourceData, "torvu_sound::renderer::hrtf::HrirSphereResourceData", "torvu-sound",
                reflect_doc(" Wrapper for [`HrirSphere`] to be able to use it in the resource manager, that will "
                            "handle async resource loading automatically."))
};

class HrirSphereLoader final : public ResourceLoader {
 public:
  static constexpr std::array<std::string_view, 1> kExtensions{"hrir"};

  std::span<const std::string_view> extensions() const override { return kExtensions; }
  Uuid data_type_uuid() const override { return HrirSphereResourceData::kTypeUuid; }
  Task<LoadResult> load(std::filesystem::path path, SharedResourceIo io) const override;
};

}  // namespace torvu::sound

namespace torvu {
extern template class ReflectedAs<sound::HrirSphereResourceData, ResourceData>;
}  // namespace torvu
