// A yardstick for the cold-start figure: the least any Qt Widgets program
// does to put a number of note-sized windows on an X11 desktop. Each window
// is frameless, shown without taking the focus and, with a compositor,
// translucent like our notes, but holds nothing and loads nothing. What the
// program needs beyond this is what it costs on top of the toolkit.
//
// Usage: bench_bare_windows COUNT

#include "platform/uCompositor.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 100;
    const bool compositing = Compositor::IsCompositingActive();
    for (int i = 0; i < count; ++i) {
        auto *window = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint);
        window->setAttribute(Qt::WA_ShowWithoutActivating);
        if (compositing)
            window->setAttribute(Qt::WA_TranslucentBackground);
        // The cascade of the benchmark's notes, and the size of a note with
        // the room of its shadow.
        window->setGeometry(40 + (i * 23) % 1200, 40 + (i * 17) % 600, compositing ? 276 : 250,
                            compositing ? 276 : 250);
        window->show();
    }
    return app.exec();
}
