#include "FaultyVfs.h"
#include "NoteFixture.h"
#include "TestMain.h"
#include "X11WindowIcon.h"
#include "platform/uAppIcon.h"
#include "platform/uX11Connection.h"
#include "shell/uNotePasses.h"

#include <QScopeGuard>
#include <QSqlDriver>

#include <sqlite3.h>

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <sys/uio.h>

// Counts what the program writes to the X server: libxcb sends its
// requests with writev, and a definition in the test program comes before
// the C library's.
namespace XTraffic {
std::atomic<int> fd { -1 };
std::atomic<qint64> bytes { 0 };
} // namespace XTraffic

extern "C" ssize_t writev(int fd, const struct iovec *iov, int iovcnt)
{
    using Writev = ssize_t (*)(int, const struct iovec *, int);
    static const auto next = reinterpret_cast<Writev>(dlsym(RTLD_NEXT, "writev"));
    const ssize_t written = next(fd, iov, iovcnt);
    if (written > 0 && fd == XTraffic::fd.load())
        XTraffic::bytes += written;
    return written;
}

// Counts the paints of the notes' bodies. A note painted twice before it
// settles (its text or skin arriving after it was shown) clears and fills
// its translucent window twice: as much work as showing it.
struct TNotePaintCounter : QObject
{
    int paints = 0;
    TNotePaintCounter() { qApp->installEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->objectName() == QLatin1String("pnlNote"))
            ++paints;
        return false;
    }
};

// What showing and hiding notes costs, counted rather than timed: the
// budgets hold on any machine, however busy, and fail as soon as a change
// makes a note dearer. docs/budgets.md says what each budget is and why.
class TestCosts : public QObject
{
    Q_OBJECT

    std::unique_ptr<NoteFixture> f;
    std::unique_ptr<TNotePasses> passes;
    int m_statements = 0;

    static int countStatement(unsigned, void *self, void *, void *)
    {
        ++static_cast<TestCosts *>(self)->m_statements;
        return 0;
    }

    void watchStatements()
    {
        const QVariant handle = f->data->database().driver()->handle();
        QVERIFY(handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0);
        sqlite3 *db = *static_cast<sqlite3 *const *>(handle.constData());
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &TestCosts::countStatement, this);
    }

    void addNotes(int count)
    {
        for (int i = 0; i < count; ++i) {
            f->addRow({ .id = QStringLiteral("20260101%1").arg(i, 8, 10, QLatin1Char('0')),
                        .rect = QRect(20 + (i % 10) * 150, 20 + (i / 10) * 95, 140, 80),
                        .html = QStringLiteral("<p>Note %1</p>").arg(i) });
        }
    }

    struct Cost
    {
        int statements = 0;
        int syncs = 0;
        qint64 xBytes = 0;
    };

    // Runs a pass and everything it left queued for the event loop.
    template<typename Pass>
    Cost measure(Pass &&pass)
    {
        m_statements = 0;
        const int syncsBefore = FaultyVfs::syncCount();
        const qint64 xBytesBefore = XTraffic::bytes;
        pass();
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // Every request made, and painted windows flushed, is on the wire.
        QTest::qWait(200);
        if (const TX11Connection x11 = TX11Connection::application())
            xcb_flush(x11.connection);
        return { m_statements, FaultyVfs::syncCount() - syncsBefore,
                 XTraffic::bytes - xBytesBefore };
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FaultyVfs::install());
        const TX11Connection x11 = TX11Connection::application();
        QVERIFY(x11);
        XTraffic::fd = xcb_get_file_descriptor(x11.connection);
    }

    void init()
    {
        f = std::make_unique<NoteFixture>();
        passes = std::make_unique<TNotePasses>(*f->data, *f->records, *f->context);
        watchStatements();
    }

    void cleanup()
    {
        for (TfrmNote *n : openNoteWindows())
            delete n;
        passes.reset();
        f.reset();
    }

    // Statements and syncs grow by a fixed amount per note: two runs with
    // 10 and 30 notes give the cost per note and the pass's own.
    void showAndHidePassesPerNote()
    {
        // The program's own icon in the sizes it gives its windows: a note
        // window that picked it up on the way would write it to the server.
        QIcon appIcon;
        for (int size : AppIcon::windowIconSizes()) {
            QPixmap picture(size, size);
            picture.fill(Qt::red);
            appIcon.addPixmap(picture);
        }
        QApplication::setWindowIcon(appIcon);
        const auto noIcon = qScopeGuard([] { QApplication::setWindowIcon(QIcon()); });
        Cost show[2], hide[2];
        const int counts[2] = { 10, 30 };
        for (int run = 0; run < 2; ++run) {
            cleanup();
            init();
            addNotes(counts[run]);
            show[run] = measure([this] { passes->ShowNotes(QStringLiteral("ALL")); });
            QCOMPARE(openNoteWindows().size(), counts[run]);
            hide[run] = measure([this] { passes->HideNotes(QStringLiteral("ALL"), nullptr); });
            QCOMPARE(openNoteWindows().size(), 0);
        }
        const auto perNote = [&](const Cost(&c)[2], int Cost::*field) {
            return double(c[1].*field - c[0].*field) / (counts[1] - counts[0]);
        };
        const auto fixed = [&](const Cost(&c)[2], int Cost::*field) {
            return c[0].*field - perNote(c, field) * counts[0];
        };
        qInfo("show: %.1f statements and %.1f syncs per note, %.0f and %.0f per pass",
              perNote(show, &Cost::statements), perNote(show, &Cost::syncs),
              fixed(show, &Cost::statements), fixed(show, &Cost::syncs));
        const double xBytesPerNote =
                double(show[1].xBytes - show[0].xBytes) / (counts[1] - counts[0]);
        qInfo("show: %.0f bytes to the X server per note", xBytesPerNote);
        // Creating, naming, placing and mapping a window is about 1.5 KB;
        // the pixels go through shared memory. An icon (363 KB in all its
        // sizes) or pixels sent through the socket break the budget at once.
        QVERIFY2(xBytesPerNote <= 4096, qPrintable(QString::number(xBytesPerNote)));
        qInfo("hide: %.1f statements and %.1f syncs per note, %.0f and %.0f per pass",
              perNote(hide, &Cost::statements), perNote(hide, &Cost::syncs),
              fixed(hide, &Cost::statements), fixed(hide, &Cost::syncs));
        // A note opens with the row the pass read for all the notes and
        // writes its window handle, one statement; the writes of a show are
        // not synced one by one. A group is looked up once per pass.
        QVERIFY(perNote(show, &Cost::statements) <= 1);
        QVERIFY(perNote(show, &Cost::syncs) == 0);
        QVERIFY(fixed(show, &Cost::statements) <= 8 && fixed(show, &Cost::syncs) <= 1);
        // Hiding saves each note on its own, so that a failure loses nothing
        // of the others: one transaction, one sync per note.
        QVERIFY(perNote(hide, &Cost::statements) <= 2);
        QVERIFY(perNote(hide, &Cost::syncs) <= 1);
        QVERIFY(fixed(hide, &Cost::statements) <= 4 && fixed(hide, &Cost::syncs) <= 1);
    }

    // A shown note is one X window with no icon, painted once, and its
    // widgets and other objects are the few it needs to be seen: menus,
    // toolbars, palettes and dialogs wait until they are used.
    void shownNoteWindowsAndObjects()
    {
        QPixmap odd(7, 7);
        odd.fill(Qt::red);
        QApplication::setWindowIcon(QIcon(odd));
        addNotes(10);
        const int widgetsBefore = QApplication::allWidgets().size();
        TNotePaintCounter paints;
        passes->ShowNotes(QStringLiteral("ALL"));
        const QList<TfrmNote *> notes = openNoteWindows();
        QCOMPARE(notes.size(), 10);
        for (TfrmNote *note : notes)
            QVERIFY(QTest::qWaitForWindowExposed(note));
        QTest::qWait(300);
        const int paintsOfShow = paints.paints;
        const int widgetsPerNote = (QApplication::allWidgets().size() - widgetsBefore) / 10;
        const int objectsPerNote = int(notes.first()->findChildren<QObject *>().size());
        const TX11Connection x11 = TX11Connection::application();
        QVERIFY(x11);
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(
                x11.connection,
                xcb_query_tree(x11.connection, xcb_window_t(notes.first()->winId())), nullptr);
        QVERIFY(tree);
        const int childWindows = tree->children_len;
        std::free(tree);
        const TWindowIconOnServer icon = TWindowIconOnServer::read(*notes.first());
        QApplication::setWindowIcon(QIcon());
        qInfo("per note: %d widgets, %d objects, %d child windows, icon %u bytes, %.1f paints",
              widgetsPerNote, objectsPerNote, childWindows, icon.bytes, paintsOfShow / 10.0);
        QVERIFY(widgetsPerNote <= 12);
        QVERIFY(objectsPerNote <= 32);
        QCOMPARE(childWindows, 0);
        QVERIFY(paintsOfShow <= 10);
        // The window manager may give an iconless window one of its own; the
        // 7×7 application icon tells the program's from the window manager's.
        QVERIFY(!icon.sizes.contains(QSize(7, 7)));
    }
};

DD_TEST_MAIN(TestCosts)
#include "tst_shell_costs_desktop.moc"
