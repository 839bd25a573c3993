#include "uBeep.h"

#include <QApplication>

void Beep()
{
    // QApplication::beep() goes straight to the platform plugin, which only
    // a graphical application has.
    if (qGuiApp)
        QApplication::beep();
}
