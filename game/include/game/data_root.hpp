#pragma once

// Start-up helpers of the game library.

namespace varlen::game {

// Makes the folder that holds `data/` the working directory: the working directory itself when
// it has one, else the running executable's folder. Stops the program when neither holds it.
void chdir_to_data_root();

// True when VARLEN_INPUT_TRACE is exactly "1"; read once, on the first call.
bool input_trace_enabled();

}  // namespace varlen::game
