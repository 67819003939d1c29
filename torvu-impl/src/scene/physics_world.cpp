/*
 * Saves and loads the physics integration settings by name, and turns the step timings into debug
 * text. Every setting goes through one field helper, which on loading changes a value only when
 * its read succeeds. The settings thus start from what the object already holds, and a region that
 * can't be entered is the one error the caller gets.
 */
#include "torvu-impl/scene/physics_world.hpp"

#include <fmt/format.h>

#include <array>

#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-core/visitor/visit_containers.hpp"

namespace torvu {

namespace physics_world_cpp {

// A field that is missing or of another kind keeps the value it had.
template <class T>
void visit_optional_field(std::string_view name, T& value, Visitor& visitor) {
  // A write's result is dropped, so a field that fails does not stop the ones after it.
  if (!visitor.is_reading()) {
    (void)torvu::visit(name, value, visitor);
    return;
  }
  // Reading goes into a copy, since a failed read could leave its target half changed. With dt at
  // 0.5 and no "Dt" in the data, the copy is dropped and dt stays 0.5.
  T read = value;
  if (torvu::visit(name, read, visitor)) value = read;
}

// The count is not scaled to a larger unit: 1.5 ms gives "1500000ns".
std::string duration_text(std::chrono::nanoseconds duration) { return fmt::format("{}ns", duration.count()); }

}  // namespace physics_world_cpp

VisitResult IntegrationParameters::visit(std::string_view name, Visitor& visitor) {
  using physics_world_cpp::visit_optional_field;
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  visit_optional_field("Dt", dt, visitor);
  visit_optional_field("MinCcdDt", min_ccd_dt, visitor);
  visit_optional_field("AllowedLinearError", allowed_linear_error, visitor);
  visit_optional_field("NormalizedMaxCorrectiveVelocity", normalized_max_corrective_velocity, visitor);
  visit_optional_field("PredictionDistance", prediction_distance, visitor);
  visit_optional_field("NumSolverIterations", num_solver_iterations, visitor);
  visit_optional_field("NumInternalPgsIterations", num_internal_pgs_iterations, visitor);
  visit_optional_field("MinIslandSize", min_island_size, visitor);
  visit_optional_field("MaxCcdSubsteps", max_ccd_substeps, visitor);
  visit_optional_field("WarmstartCoefficient", warmstart_coefficient, visitor);
  visit_optional_field("LengthUnit", length_unit, visitor);
  visit_optional_field("NumInternalStabilizationIterations", num_internal_stabilization_iterations, visitor);
  return {};
}

std::string PhysicsPerformanceStatistics::debug(bool alternate) const {
  const std::array<debug_text::Field, 2> fields{{
      {"step_time", physics_world_cpp::duration_text(step_time)},
      {"total_ray_cast_time", physics_world_cpp::duration_text(total_ray_cast_time)},
  }};
  return debug_text::struct_text("PhysicsPerformanceStatistics", fields, alternate);
}

}  // namespace torvu
