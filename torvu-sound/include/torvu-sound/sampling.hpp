#pragma once

// Taking a playing source's next block from its buffer at the mixing rate: plain copies at a
// step of exactly one frame, linear interpolation otherwise, seamless crossings between the
// blocks of a streaming buffer, looping, and the end of the sound.
#include "torvu-sound/source.hpp"

namespace torvu::sound {

// Afterwards `source.frame_samples` holds exactly `frames` frames (silence where the buffer had
// nothing); positions, status and a streaming buffer's window have advanced. A buffer that can
// give no frame at all (a looping one-frame sound at a non-unit step, a stream whose rewind or
// reads give nothing) pads the block with silence and stops the source with a log line.
void sample_source(SoundSource& source, usize frames);

}  // namespace torvu::sound
