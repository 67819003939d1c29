#pragma once

// Bullet-hole decals, tracers and impact particle bursts.
namespace varlen::client {

struct BulletHole {};
struct BulletTracer {};
struct ImpactCluster {};

}  // namespace varlen::client
