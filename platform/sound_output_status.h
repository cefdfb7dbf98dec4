#pragma once

// Whether the system's sound output that SDL opened has gone away: its sound
// server ended, or its device was removed. SDL 1.2's own status cannot say
// (the compatibility layer reports the device it was asked for as playing
// whatever became of it), so this asks the SDL 2 library underneath, whose
// audio thread ends when the output is lost. False while it plays, and
// wherever that library cannot be asked.
bool soundOutputLost();
