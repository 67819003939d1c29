#pragma once

// One keyframe curve in a file of its own ("curve" or "crv", an object tree holding the region
// "Curve"), shared by its users through the resource manager. The resource is read only.
#include <array>
#include <string>
#include <string_view>

#include "torvu-core/io.hpp"
#include "torvu-core/visitor/visit_error.hpp"
#include "torvu-math/curve.hpp"
#include "torvu-resource/object_tree_loader.hpp"
#include "torvu-resource/resource.hpp"
#include "torvu-resource/resource_data.hpp"

namespace torvu {

class CurveResourceError {
 public:
  enum class Kind : u8 { Io, Visit };

  static CurveResourceError io(io::FileError error);
  static CurveResourceError visit(VisitError error);

  Kind kind() const { return kind_; }
  // "A file load error has occurred {:?}" / "An error that may occur due to version
  // incompatibilities. {:?}", with the inner error's debug text.
  std::string to_string() const;
  // Io(...) or Visit(...).
  std::string debug() const;

 private:
  CurveResourceError(Kind kind, std::string inner_debug)
      : kind_(kind), inner_debug_(std::move(inner_debug)) {}
  Kind kind_;
  std::string inner_debug_;
};

class CurveResourceState final : public ResourceDataOf<CurveResourceState> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("f28b949f-28a2-4b68-9089-59c234f58b6b");

  Curve curve;

  CurveResourceState() = default;
  explicit CurveResourceState(Curve curve) : curve(std::move(curve)) {}

  // Region `name` with the curve under "Curve".
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  TORVU_REFLECT(CurveResourceState, "torvu_impl::resource::curve::CurveResourceState", "torvu-impl",
                reflect_doc(" State of the [`CurveResource`]"),
                TORVU_FIELD(curve).display_name("Curve").doc(" Actual curve."))
};

using CurveResource = Resource<CurveResourceState>;

// The object-tree file of a curve: the root's region "Curve".
struct CurveFile {
  using Data = CurveResourceState;
  static constexpr std::array<std::string_view, 2> kExtensions{"curve", "crv"};

  // An empty name, a fresh id and no keys, which the file's values replace.
  static CurveResourceState make();
  static VisitResult read(CurveResourceState& state, Visitor& visitor);
  static LoadError io_error(io::FileError error);
  static LoadError visit_error(VisitError error);
};

using CurveLoader = ObjectTreeLoader<CurveFile>;

}  // namespace torvu
