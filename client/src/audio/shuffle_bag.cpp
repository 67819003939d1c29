/*
 * Draws a pseudo-random index among n - 1 entries and steps over the remembered one, avoiding
 * immediate repeats.
 */
#include "client/audio/shuffle_bag.hpp"

namespace varlen::client {

usize ShuffleBag::pick(usize n) {
  rng = fmix32(rng + 0x9E3779B9u);
  usize index = 0;
  if (last && n > 1) {
    index = rng % (n - 1);
    if (index >= *last) ++index;
  } else {
    index = n == 0 ? 0 : rng % n;
  }
  last = static_cast<u8>(index);
  return index;
}

}  // namespace varlen::client
