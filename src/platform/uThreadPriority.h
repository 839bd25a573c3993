#pragma once

// Puts the calling thread behind the user-interface thread for the processor
// and the disk: background work (the daily backup) then never takes the
// moment a keystroke or a save needs. Failures are ignored.
void LowerCurrentThreadPriority();
