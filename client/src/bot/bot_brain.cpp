/*
 * Derives a bot's starting personality from its seed: bot_rand maps a key to a repeatable fraction
 * in [0, 1), and the constructor adds a different stream constant for each trait.
 */
#include "client/bot/bot_brain.hpp"

namespace varlen::client {

f32 bot_rand(u64 key) {
  const u64 x = key * 6364136223846793005ull + 1442695040888963407ull;
  u32 h = static_cast<u32>((x >> 33) ^ x);
  h ^= h << 13;
  h ^= h >> 7;
  return static_cast<f32>(h & 0xFFFFu) / 65536.0f;
}

BotBrain::BotBrain(u64 seed) : strafe_phase(strafe_phase::Moving{30, false}), personality_seed(seed) {
  skill = bot_rand(seed + kSkillStream);
  // Skill 0 gives 0.55; skill near 1 gives about 0.30.
  reaction_base = 0.55f - 0.25f * skill;
  reaction_timer = reaction_base;
  trigger_pull_base = 0.22f - 0.12f * skill;
  aggression = bot_rand(seed + kAggressionStream);
  flank_bias = (bot_rand(seed + kFlankBiasStream) - 0.5f) * 1.2f;
  grenade_target_offset = glm::vec3((bot_rand(seed + kGrenadeOffsetXStream) - 0.5f) * 5.0f, 0.0f,
                                    (bot_rand(seed + kGrenadeOffsetZStream) - 0.5f) * 5.0f);
}

}  // namespace varlen::client
