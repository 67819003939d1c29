#include "torvu-impl/scene/mesh/cluster_occlusion.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "torvu-impl/scene/render_data.hpp"

namespace torvu {
namespace {

ObserverView perspective_view(glm::vec3 eye, glm::vec3 target, f32 far = 200.0f) {
  ObserverView view;
  view.translation = eye;
  view.z_near = 0.1f;
  view.z_far = far;
  view.view_matrix = glm::lookAtRH(eye, target, glm::vec3(0.0f, 1.0f, 0.0f));
  view.projection_matrix = glm::perspectiveRH_NO(glm::radians(75.0f), 16.0f / 9.0f, 0.1f, far);
  view.view_projection_matrix = view.projection_matrix * view.view_matrix;
  return view;
}

// Looking from `eye` at `target` over a square `half_side` each way of the line of sight.
ObserverView orthographic_view(glm::vec3 eye, glm::vec3 target, f32 half_side = 20.0f) {
  ObserverView view;
  view.translation = eye;
  view.view_matrix = glm::lookAtRH(eye, target, glm::vec3(0.0f, 0.0f, 1.0f));
  view.projection_matrix = glm::orthoRH_NO(-half_side, half_side, -half_side, half_side, 0.0f, 100.0f);
  view.view_projection_matrix = view.projection_matrix * view.view_matrix;
  return view;
}

ClusterOcclusion::Cluster ball(glm::vec3 centre, f32 radius, f32 solid) {
  return {0, 1, centre, radius, solid};
}

// Whether any point of the ball (sampled on its surface) within the view is reached along a
// straight line from the eye (or, orthographically, along `along`) before that line meets one of
// the solid balls.
bool reachable(const ClusterOcclusion::Cluster& target, const std::vector<ClusterOcclusion::Cluster>& solids,
               const ObserverView& view, const std::optional<glm::vec3>& eye, glm::vec3 along) {
  constexpr int kSteps = 16;
  for (int i = 0; i <= kSteps; ++i) {
    for (int j = 0; j < 2 * kSteps; ++j) {
      const f32 phi = glm::pi<f32>() * static_cast<f32>(i) / kSteps;
      const f32 theta = glm::pi<f32>() * static_cast<f32>(j) / kSteps;
      const glm::vec3 p = target.centre + target.radius * glm::vec3(std::cos(theta) * std::sin(phi), std::cos(phi),
                                                                    std::sin(theta) * std::sin(phi));
      const glm::vec4 clip = view.projection_matrix * view.view_matrix * glm::vec4(p, 1.0f);
      if (!(clip.w > 0.0f) || std::abs(clip.x) > clip.w || std::abs(clip.y) > clip.w || std::abs(clip.z) > clip.w)
        continue;
      const glm::vec3 from = eye ? *eye : p - 500.0f * along;
      const glm::vec3 u = glm::normalize(p - from);
      const f32 to_p = glm::distance(p, from);
      bool blocked = false;
      for (const auto& s : solids) {
        const glm::vec3 oc = s.centre - from;
        const f32 b = glm::dot(oc, u);
        const f32 d = s.solid_radius * s.solid_radius - (glm::dot(oc, oc) - b * b);
        if (d < 0.0f) continue;
        const f32 entry = b - std::sqrt(d);
        if (entry > 0.0f && entry < to_p) blocked = true;
      }
      if (!blocked) return true;
    }
  }
  return false;
}

TEST(ClusterOcclusion, HidesOnlyWhatNearerSolidBodiesCoverWholly) {
  const glm::vec3 eye(0.0f, 0.0f, 20.0f);
  struct Case {
    std::string name;
    ClusterOcclusion::Cluster front;
    ClusterOcclusion::Cluster back;
    bool back_seen;
  };
  const std::vector<Case> cases{
      {"small ball right behind a big one", ball({0, 0, 0}, 3.0f, 2.7f), ball({0, 0, -6}, 1.0f, 0.9f), false},
      {"ball behind but peeking past the rim", ball({0, 0, 0}, 3.0f, 2.7f), ball({3.2f, 0, -6}, 1.0f, 0.9f), true},
      {"ball beside", ball({0, 0, 0}, 3.0f, 2.7f), ball({8, 0, 0}, 1.0f, 0.9f), true},
      {"ball in front of the big one", ball({0, 0, 0}, 3.0f, 2.7f), ball({0, 0, 6}, 1.0f, 0.9f), true},
      {"a body that is not solid hides nothing", ball({0, 0, 0}, 3.0f, 0.0f), ball({0, 0, -6}, 1.0f, 0.9f), true},
      {"bigger than the body before it", ball({0, 0, 0}, 1.0f, 0.9f), ball({0, 0, -3}, 3.0f, 2.7f), true},
  };
  for (const Case& c : cases) {
    ClusterOcclusion occlusion(perspective_view(eye, glm::vec3(0.0f)));
    // The farther one first: the order the surfaces are met in does not matter.
    occlusion.add_candidate({{}, nullptr, 1, 1, {c.back}});
    occlusion.add_candidate({{}, nullptr, 1, 1, {c.front}});
    const auto seen = occlusion.seen();
    ASSERT_EQ(seen.size(), 2u) << c.name;
    EXPECT_EQ(seen[0][0], c.back_seen) << c.name;
    EXPECT_TRUE(seen[1][0]) << c.name;
  }
}

TEST(ClusterOcclusion, ACoreAndTheNearPlaneAndAnOrthographicView) {
  // A solid core alone hides a puff behind it.
  {
    ClusterOcclusion occlusion(perspective_view({0, 0, 30}, glm::vec3(0.0f)));
    occlusion.add_solid(glm::vec3(0.0f), 5.0f);
    occlusion.add_candidate({{}, nullptr, 2, 2, {ball({0, 0, -7}, 1.0f, 0.0f), ball({0, 0, 7}, 1.0f, 0.0f)}});
    const auto seen = occlusion.seen();
    EXPECT_FALSE(seen[0][0]);
    EXPECT_TRUE(seen[0][1]);
  }
  // A body the near plane cuts is open towards the eye and hides nothing.
  {
    ClusterOcclusion occlusion(perspective_view({0, 0, 2.05f}, glm::vec3(0.0f)));
    occlusion.add_solid(glm::vec3(0.0f), 2.0f);
    occlusion.add_candidate({{}, nullptr, 1, 1, {ball({0, 0, -4}, 0.5f, 0.0f)}});
    EXPECT_TRUE(occlusion.seen()[0][0]);
  }
  // Looking down along -Y: what lies under a solid ball is hidden, what lies beside it is not.
  {
    ClusterOcclusion occlusion(orthographic_view({0, 50, 0}, glm::vec3(0.0f)));
    occlusion.add_solid(glm::vec3(0.0f), 4.0f);
    occlusion.add_candidate({{}, nullptr, 2, 2, {ball({0, -8, 0}, 2.0f, 0.0f), ball({6, -8, 0}, 2.0f, 0.0f)}});
    const auto seen = occlusion.seen();
    EXPECT_FALSE(seen[0][0]);
    EXPECT_TRUE(seen[0][1]);
  }
}

// Puffs on a shell of radius 6 about the origin, as a smoke cloud places them.
std::vector<ClusterOcclusion::Cluster> cloud_puffs() {
  std::vector<ClusterOcclusion::Cluster> puffs;
  u32 state = 12345;
  const auto next = [&] {
    state = 1664525u * state + 1013904223u;
    return static_cast<f32>(state >> 8) / 16777216.0f;
  };
  for (int i = 0; i < 200; ++i) {
    const f32 y = 1.0f - 2.0f * (static_cast<f32>(i) + 0.5f) / 200.0f;
    const f32 r = std::sqrt(std::max(0.0f, 1.0f - y * y));
    const f32 theta = static_cast<f32>(i) * 2.39996314f;
    const glm::vec3 d = glm::normalize(glm::vec3(r * std::cos(theta), y, r * std::sin(theta)));
    const f32 scale = 0.5f + next();
    puffs.push_back(ball(6.0f * d, scale, 0.9f * scale));
  }
  return puffs;
}

// A cloud of overlapping puffs on a shell around a core, seen from near and far, perspective and
// orthographic: every puff left out must be unreachable by any line from the eye.
TEST(ClusterOcclusion, NoPuffLeftOutIsReachableFromTheEye) {
  const std::vector<ClusterOcclusion::Cluster> puffs = cloud_puffs();
  const ClusterOcclusion::Cluster core = ball(glm::vec3(0.0f), 5.7f, 5.7f);
  std::vector<ClusterOcclusion::Cluster> solids = puffs;
  solids.push_back(core);
  struct Case {
    std::string name;
    ObserverView view;
    std::optional<glm::vec3> eye;
    glm::vec3 along;
  };
  const std::vector<Case> cases{
      {"far", perspective_view({0, 1, 25}, glm::vec3(0.0f)), glm::vec3(0, 1, 25), {}},
      {"near the shell", perspective_view({2, 8.5f, 0}, glm::vec3(0.0f)), glm::vec3(2, 8.5f, 0), {}},
      {"orthographic", orthographic_view({0, 50, 0}, glm::vec3(0.0f)), std::nullopt, glm::vec3(0, -1, 0)},
      {"orthographic, wide and off to a side", orthographic_view({30, 50, -40}, glm::vec3(30, 0, -40), 100.0f),
       std::nullopt, glm::vec3(0, -1, 0)},
      {"far off in a wide view", perspective_view({0, 1, 120}, glm::vec3(0.0f), 400.0f), glm::vec3(0, 1, 120), {}},
  };
  for (const Case& c : cases) {
    ClusterOcclusion occlusion(c.view);
    occlusion.add_solid(core.centre, core.solid_radius);
    occlusion.add_candidate({{}, nullptr, puffs.size(), puffs.size(), puffs});
    const auto seen = occlusion.seen()[0];
    usize hidden = 0;
    for (usize k = 0; k < puffs.size(); ++k) {
      if (seen[k]) continue;
      ++hidden;
      std::vector<ClusterOcclusion::Cluster> others;
      for (usize o = 0; o < solids.size(); ++o)
        if (o != k) others.push_back(solids[o]);
      EXPECT_FALSE(reachable(puffs[k], others, c.view, c.eye, c.along)) << c.name << " puff " << k;
    }
    // Much of the far side lies behind the core and its neighbours.
    EXPECT_GT(hidden, puffs.size() / 5) << c.name;
  }
}

// A cloud that fills a small part of a wide view (a sun's cascade many times its size) loses as
// many hidden puffs as in a view that it fills: the grid spans the cloud, not the whole view.
TEST(ClusterOcclusion, ASmallCloudInAWideViewHidesAsMuchAsInATightOne) {
  const std::vector<ClusterOcclusion::Cluster> puffs = cloud_puffs();
  const auto hidden = [&](const ObserverView& view) {
    ClusterOcclusion occlusion(view);
    occlusion.add_solid(glm::vec3(0.0f), 5.7f);
    occlusion.add_candidate({{}, nullptr, puffs.size(), puffs.size(), puffs});
    const auto seen = occlusion.seen()[0];
    return static_cast<usize>(std::ranges::count(seen, false));
  };
  const usize tight = hidden(orthographic_view({0, 50, 0}, glm::vec3(0.0f), 8.0f));
  EXPECT_GT(tight, puffs.size() / 4);
  struct Case {
    std::string name;
    ObserverView view;
  };
  const std::vector<Case> cases{
      {"centred, ten times as wide", orthographic_view({0, 50, 0}, glm::vec3(0.0f), 80.0f)},
      {"in a corner of a view thirty times as wide",
       orthographic_view({-200, 50, -200}, glm::vec3(-200, 0, -200), 240.0f)},
  };
  for (const Case& c : cases) EXPECT_GE(hidden(c.view) * 10, tight * 9) << c.name;
}

// A cluster whose outline lies within a nearer solid ball's is hidden even where the box of its
// ball's corners, turned or seen in perspective, would reach past the solid's outline.
TEST(ClusterOcclusion, AClusterWithinASolidsOutlineIsHidden) {
  struct Case {
    std::string name;
    ObserverView view;
    ClusterOcclusion::Cluster solid;
    ClusterOcclusion::Cluster behind;
  };
  const std::vector<Case> cases{
      {"perspective", perspective_view({0, 0, 20}, glm::vec3(0.0f)), ball({0, 0, 5}, 4.0f, 4.0f),
       ball({0, 0, -5}, 4.4f, 0.0f)},
      {"orthographic along a diagonal", orthographic_view({10, 10, 10}, glm::vec3(0.0f)), ball({3, 3, 3}, 3.0f, 3.0f),
       ball({-2, -2, -2}, 1.8f, 0.0f)},
  };
  for (const Case& c : cases) {
    ClusterOcclusion occlusion(c.view);
    occlusion.add_candidate({{}, nullptr, 2, 2, {c.solid, c.behind}});
    const auto seen = occlusion.seen()[0];
    EXPECT_TRUE(seen[0]) << c.name;
    EXPECT_FALSE(seen[1]) << c.name;
    EXPECT_FALSE(reachable(c.behind, {c.solid}, c.view,
                           c.view.projection_matrix[3][3] == 0.0f ? std::optional<glm::vec3>(c.view.translation)
                                                                  : std::nullopt,
                           glm::normalize(-c.view.translation)))
        << c.name;
  }
}

// A puff behind a nearer one is hidden where its own nearest point along each cell's rays lies
// beyond the nearer surface, even where the box of its outline reaches cells the nearer one does
// not cover (its corners, which it does not reach) or where the nearer surface lies beyond the
// puff's nearest point but not beyond what the puff shows there; a puff that shows past the rim
// stays.
TEST(ClusterOcclusion, APuffIsTestedAlongEachCellsRays) {
  struct Case {
    std::string name;
    ObserverView view;
    ClusterOcclusion::Cluster front;
    ClusterOcclusion::Cluster back;
    bool back_seen;
  };
  const glm::vec3 eye(0.0f, 0.0f, 20.0f);
  const std::vector<Case> cases{
      {"nearly as wide, just behind", perspective_view(eye, glm::vec3(0.0f)), ball({0, 0, 0}, 3.2f, 3.0f),
       ball({0, 0, -1.5f}, 2.6f, 2.3f), false},
      {"as wide, close behind, seen from near", perspective_view({0, 0, 9}, glm::vec3(0.0f)),
       ball({0, 0, 0}, 3.2f, 3.0f), ball({0.3f, 0, -1.2f}, 2.4f, 2.0f), false},
      {"orthographic, as wide less a cell", orthographic_view({0, 50, 0}, glm::vec3(0.0f), 8.0f),
       ball({0, 0, 0}, 3.2f, 3.0f), ball({0, -2.0f, 0}, 2.7f, 2.4f), false},
      {"peeking past the rim", perspective_view(eye, glm::vec3(0.0f)), ball({0, 0, 0}, 3.2f, 3.0f),
       ball({0.9f, 0, -1.5f}, 2.6f, 2.3f), true},
      {"orthographic, wider than the front", orthographic_view({0, 50, 0}, glm::vec3(0.0f), 8.0f),
       ball({0, 0, 0}, 3.2f, 3.0f), ball({0, -2.0f, 0}, 3.1f, 2.8f), true},
  };
  for (const Case& c : cases) {
    ClusterOcclusion occlusion(c.view);
    occlusion.add_candidate({{}, nullptr, 2, 2, {c.front, c.back}});
    const auto seen = occlusion.seen()[0];
    EXPECT_TRUE(seen[0]) << c.name;
    EXPECT_EQ(seen[1], c.back_seen) << c.name;
    const bool perspective = c.view.projection_matrix[3][3] == 0.0f;
    EXPECT_EQ(reachable(c.back, {c.front}, c.view,
                        perspective ? std::optional<glm::vec3>(c.view.translation) : std::nullopt,
                        glm::vec3(0.0f, -1.0f, 0.0f)),
              c.back_seen)
        << c.name;
  }
}

TEST(ClusterOcclusion, KeptRangeDrawsTheKeptClustersRuns) {
  ClusterOcclusion::Candidate candidate{{}, nullptr, 4, 40, {}};
  for (u32 k = 0; k < 4; ++k) candidate.clusters.push_back({k * 10, 10, glm::vec3(0.0f), 1.0f, 0.0f});
  // A view not yet placed by `seen` keeps the triangle order.
  const ClusterOcclusion occlusion(perspective_view({0, 0, 20}, glm::vec3(0.0f)));
  const auto full = occlusion.kept_range(candidate, {true, true, true, true});
  ASSERT_TRUE(full);
  EXPECT_TRUE(std::holds_alternative<ElementRange::Full>(full->value));
  EXPECT_FALSE(occlusion.kept_range(candidate, {false, false, false, false}));
  const auto some = occlusion.kept_range(candidate, {true, false, true, true});
  ASSERT_TRUE(some);
  const auto* runs = std::get_if<ElementRange::Several>(&some->value);
  ASSERT_NE(runs, nullptr);
  ASSERT_EQ(runs->runs.size(), 2u);
  EXPECT_EQ(runs->runs[0].offset, 0u);
  EXPECT_EQ(runs->runs[0].count, 10u);
  EXPECT_EQ(runs->runs[1].offset, 20u);
  EXPECT_EQ(runs->runs[1].count, 20u);
}

// Once the view is placed, the kept clusters are drawn nearest first, whichever order their
// triangles have, and a cluster that follows its predecessor in both orders shares its run; the
// view's eye decides: seen from the other side the order turns round.
TEST(ClusterOcclusion, KeptRangeDrawsTheNearestClustersFirst) {
  struct Case {
    std::string name;
    ObserverView view;
    std::vector<std::pair<usize, usize>> runs;  // offset, count
  };
  // Clusters 0..4 along z at 4, -2, 2, 0, -6; the hidden one (4, far behind the others) is
  // left out by hand.
  const std::vector<f32> along{4.0f, -2.0f, 2.0f, 0.0f, -6.0f};
  const std::vector<Case> cases{
      {"from +z", perspective_view({0, 0, 30}, glm::vec3(0.0f)), {{0, 10}, {20, 20}, {10, 10}}},
      {"from -z", perspective_view({0, 0, -30}, glm::vec3(0.0f)), {{10, 10}, {30, 10}, {20, 10}, {0, 10}}},
  };
  for (const Case& c : cases) {
    ClusterOcclusion occlusion(c.view);
    ClusterOcclusion::Candidate candidate{{}, nullptr, along.size(), 10 * along.size(), {}};
    for (usize k = 0; k < along.size(); ++k)
      candidate.clusters.push_back({static_cast<u32>(10 * k), 10, glm::vec3(0.0f, 0.0f, along[k]), 0.5f, 0.0f});
    occlusion.add_candidate(candidate);
    (void)occlusion.seen();
    const auto range = occlusion.kept_range(candidate, {true, true, true, true, false});
    ASSERT_TRUE(range) << c.name;
    const auto* several = std::get_if<ElementRange::Several>(&range->value);
    ASSERT_NE(several, nullptr) << c.name;
    std::vector<std::pair<usize, usize>> runs;
    for (const ElementRange::Specific& run : several->runs) runs.emplace_back(run.offset, run.count);
    EXPECT_EQ(runs, c.runs) << c.name;
  }
  // Runs next to each other in both orders are one.
  ClusterOcclusion occlusion(perspective_view({0, 0, 30}, glm::vec3(0.0f)));
  ClusterOcclusion::Candidate candidate{{}, nullptr, 3, 30, {}};
  for (u32 k = 0; k < 3; ++k)
    candidate.clusters.push_back({10 * k, 10, glm::vec3(0.0f, 0.0f, 4.0f - 3.0f * static_cast<f32>(k)), 0.5f, 0.0f});
  occlusion.add_candidate(candidate);
  (void)occlusion.seen();
  const auto merged = occlusion.kept_range(candidate, {true, true, false});
  ASSERT_TRUE(merged);
  const auto* several = std::get_if<ElementRange::Several>(&merged->value);
  ASSERT_NE(several, nullptr);
  ASSERT_EQ(several->runs.size(), 1u);
  EXPECT_EQ(several->runs[0].offset, 0u);
  EXPECT_EQ(several->runs[0].count, 20u);
}

}  // namespace
}  // namespace torvu
