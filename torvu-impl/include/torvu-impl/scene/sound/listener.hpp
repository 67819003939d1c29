#pragma once

// The listener node: where the scene's positional sounds are heard from. Every graph update
// an enabled listener copies its global position and orientation into the native listener of
// the scene's sound context.
#include "torvu-graph/constructor.hpp"
#include "torvu-impl/scene/node.hpp"

namespace torvu {

class Graph;

class Listener final : public NodeOf<Listener> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("2c7dabc1-5666-4256-b020-01532701e4c6");

  Base base;

  Listener() = default;
  explicit Listener(Base b) : base(std::move(b)) {}

  // The point at the origin; the world box is the unit cube after the global transform.
  AxisAlignedBoundingBox local_bounding_box() const override;
  AxisAlignedBoundingBox world_bounding_box() const override;
  // Position = the translation; the basis rows side = up × look, up = local Y, look = local Z,
  // none normalised. Ignores the update's restriction set.
  void sync_native(Handle<Node> self, NativeSyncContext& context) override;

  // Group "Sound", variant "Listener".
  static GraphNodeConstructor<Node, Graph> constructor();
  // "Base" only.
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  TORVU_REFLECT(
      Listener, "torvu_impl::scene::sound::listener::Listener", "torvu-impl",
      reflect_doc(" Listener is a directional microphone-like device: it receives sound from its "
                  "surroundings and plays it through the output device. Its orientation works like a "
                  "human head: the basis's side vector is the ear axis (-X left ear, +X right ear) and "
                  "the look vector (+Z) is its face. There can be only one listener at a time; with "
                  "several listener nodes the last one has priority. It is usually attached to the main "
                  "camera but can be attached to any node. Two-dimensional sources (spatial blend 0.0) "
                  "are not influenced by its position and orientation."),
      reflect_derived<Node>(), TORVU_FIELD(base).display_name("Base"))
};

class ListenerBuilder {
 public:
  explicit ListenerBuilder(BaseBuilder base_builder) : base_builder_(std::move(base_builder)) {}
  Node build_node() &&;
  Handle<Node> build(Graph& graph) &&;

 private:
  BaseBuilder base_builder_;
};

}  // namespace torvu

namespace torvu {

// Built once, in the library (scene/node_tables.cpp).
TORVU_REFLECT_TABLE_ELSEWHERE(Listener)

}  // namespace torvu
