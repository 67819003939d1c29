// The sound files of the surfaces' bullet impacts, which the sound pass picks among.
#include <gtest/gtest.h>

#include "client/audio/sfx_tables.hpp"

namespace varlen::client {
namespace {

TEST(SfxTables, ASurfacesImpactFilesAreNumberedFromOne) {
  EXPECT_EQ(surface_impact_sound_path(game::SurfaceMaterial::Concrete, 4),
            "data/sounds/impacts/surface/concrete_impact_bullet5.ogg");
  EXPECT_EQ(surface_impact_variants(game::SurfaceMaterial::Tile), 2u);
}

}  // namespace
}  // namespace varlen::client
