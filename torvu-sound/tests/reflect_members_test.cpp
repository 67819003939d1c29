/*
 * Checks that an optional sound buffer resource, as a component may hold it, follows the
 * reflection rules for the optional family of types.
 */
#include <gtest/gtest.h>

#include <optional>

#include "torvu-core/reflect/optional.hpp"
#include "torvu-resource/resource.hpp"
#include "torvu-sound/buffer.hpp"
#include "torvu-test/reflect_conformance.hpp"

namespace torvu::sound_reflect_members_test {
namespace {
using namespace reflect_conformance;

TEST(SoundReflectMembers, OptionalSoundBufferResourcesConform) {
  check_member<std::optional<Resource<sound::SoundBuffer>>>(Family::Optional);
}

}  // namespace
}  // namespace torvu::sound_reflect_members_test
