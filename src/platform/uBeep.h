#pragma once

#include <QByteArray>

// The short warning sound of the desktop (the X server's bell). Does
// nothing in a program without a graphical application object.
void Beep();

// The reminder's sound: three tones of 75 ms at 250, 450 and 800 Hz through
// the default audio output, or the desktop's bell when there is none. Returns
// at once; the sound plays on and is stopped after a bounded time even when
// the audio system never reports its end.
void ReminderBeep();

namespace BeepTones {
inline constexpr int SampleRate = 22050;
inline constexpr int ToneMs = 75;
inline constexpr int Frequencies[] = { 250, 450, 800 };
// The tones as signed 16-bit mono samples at SampleRate.
QByteArray Samples();
} // namespace BeepTones
