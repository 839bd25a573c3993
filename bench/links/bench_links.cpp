// Turning addresses into links in a pasted plain text of about 1 MB (10,000
// lines with an address every few words): LinkAddressesInDocument on its
// own, and the whole paste into a shown note editor (scan, insertion and the
// editor's layout). Target for the scan: under 300 ms.
//
// Without DISPLAY it runs on the offscreen platform.

#include "note/uNoteEditor.h"
#include "note/uNoteLinks.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>

namespace {
QString pastedText()
{
    QString text;
    for (int line = 0; line < 10000; ++line) {
        text += QStringLiteral("Line %1 of the list: see www.site%1.example for the order, "
                               "or write to sales%1@shop.example; ok\n")
                        .arg(line, 5, 10, QLatin1Char('0'));
    }
    return text;
}
} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString text = pastedText();
    std::printf("text: %.2f MB, 10000 lines, 20000 addresses\n", text.size() / 1048576.0);

    QList<qint64> scans;
    for (int run = 0; run < 5; ++run) {
        QTextDocument doc;
        doc.setUndoRedoEnabled(false);
        QTextCursor(&doc).insertText(text);
        QElapsedTimer t;
        t.start();
        NoteLinks::LinkAddressesInDocument(&doc, true);
        scans << t.elapsed();
    }
    std::sort(scans.begin(), scans.end());
    std::printf("LinkAddressesInDocument: median %lld ms, best %lld ms (target < 300 ms)\n",
                scans[scans.size() / 2], scans.first());

    QList<qint64> pastes;
    for (int run = 0; run < 3; ++run) {
        TNoteEditor editor;
        editor.resize(250, 250);
        editor.show();
        auto *mime = new QMimeData;
        mime->setText(text);
        QGuiApplication::clipboard()->setMimeData(mime);
        QElapsedTimer t;
        t.start();
        editor.paste();
        QCoreApplication::processEvents();
        pastes << t.elapsed();
    }
    std::sort(pastes.begin(), pastes.end());
    std::printf("paste into a shown editor: median %lld ms, best %lld ms (target < 1000 ms)\n",
                pastes[pastes.size() / 2], pastes.first());
    return 0;
}
