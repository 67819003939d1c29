// The member tables of the sound resources: a buffer answers the name of its active case only.
#include <gtest/gtest.h>

#include "torvu-sound/buffer.hpp"
#include "torvu-sound/hrir.hpp"
#include "torvu-sound/source.hpp"
#include "torvu-test/field_rows.hpp"

namespace torvu::sound_member_table_test {
namespace {
using namespace field_rows;
using sound::SoundBuffer;

TEST(SoundMemberTables, BuffersAndHrirSpheresConform) {
  std::vector<TypeRow> rows = {
      {"SoundBuffer", &make<SoundBuffer>, {{"Generic@0"}}, {}, {"Streaming@0", "Generic", "samples"}},
      {"HrirSphereResourceData", &make<sound::HrirSphereResourceData>, {}, {}, {"hrir_sphere", "0"}},
  };
  for (TypeRow& row : enum_case_rows<sound::Status, 3>("Status", {"Playing", "0"})) rows.push_back(row);
  check_rows(rows);
}

}  // namespace
}  // namespace torvu::sound_member_table_test
