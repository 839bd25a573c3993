#pragma once

// The short warning sound of the desktop (the X server's bell). Does
// nothing in a program without a graphical application object.
void Beep();
