/*
 * Checks how the occlusion grid maps positions to cells and which cells it drops as the camera
 * moves on.
 */
#include "torvu-impl/renderer/occlusion/grid.hpp"

#include <gtest/gtest.h>

namespace torvu::grid_test {
namespace {

// Coordinates round to the nearest integer, with halves going away from zero: 0.49 and -0.49 share
// cell 0, while 0.5 and -0.5 belong to cells 1 and -1.
TEST(OcclusionGrid, CellsAreOneUnitCentredOnIntegers) {
  GridCache grid;
  grid.get_or_insert_cell(glm::vec3(0.49f, 0.0f, 0.0f))[Handle<Node>(1, 1)] = true;
  ASSERT_NE(grid.cell(glm::vec3(-0.49f, 0.0f, 0.0f)), nullptr);
  EXPECT_TRUE(grid.cell(glm::vec3(-0.49f, 0.0f, 0.0f))->at(Handle<Node>(1, 1)));
  EXPECT_EQ(grid.cell(glm::vec3(0.5f, 0.0f, 0.0f)), nullptr);
  EXPECT_EQ(grid.cell(glm::vec3(-0.5f, 0.0f, 0.0f)), nullptr);
  grid.get_or_insert_cell(glm::vec3(0.5f, 0.0f, 0.0f));
  grid.get_or_insert_cell(glm::vec3(-0.5f, 0.0f, 0.0f));
  EXPECT_EQ(grid.cell_count(), 3u);
}

// A camera crossing a large map keeps only the cells around it.
TEST(OcclusionGrid, FarCellsAreEvicted) {
  GridCache grid;
  // Steps of 1 are exact in f32, so this makes 301 cells, of which 201 are evicted.
  for (f32 x = 0.0f; x <= 300.0f; x += 1.0f) grid.get_or_insert_cell(glm::vec3(x, 0.0f, 0.0f));
  grid.evict_far_cells(glm::vec3(300.0f, 0.0f, 0.0f));
  // Centres 201..300 are closer than 100; 200 is exactly 100 away.
  EXPECT_EQ(grid.cell_count(), 100u);
  EXPECT_EQ(grid.cell(glm::vec3(200.0f, 0.0f, 0.0f)), nullptr);
  EXPECT_NE(grid.cell(glm::vec3(201.0f, 0.0f, 0.0f)), nullptr);
}

}  // namespace
}  // namespace torvu::grid_test
