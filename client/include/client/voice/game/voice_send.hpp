#pragma once

// Voice leaving the client, once per step: while connected and talking, every captured frame is
// encoded and sent as one `VoiceFrame`, with send statistics about once a second; once the
// connection is gone, the voice state of the session is released.
namespace varlen::client {

class Game;

// The release without a connection, or the pump while connected, talking, capturing and
// encoding; otherwise nothing (frames wait in the channel).
void voice_send_step(Game& game);

}  // namespace varlen::client
