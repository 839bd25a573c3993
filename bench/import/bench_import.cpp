// Import of Xpad pads into a fresh database: the time of the whole import
// (reading the folder, the notes and their sources written in batches).
//
//   build/bench/bench_import [pads]

#include "import/uXpadImporter.h"
#include "store/uData.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Zero, a negative number or text that is no number gives one pad, so the import has something
    // to read.
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
    QTemporaryDir root;
    const QString pads = root.filePath(QStringLiteral("xpad"));
    QDir().mkpath(pads);
    for (int i = 0; i < count; ++i) {
        // Six digits with leading zeros, 42 becoming 000042. The same id names the content file
        // and the info file and is repeated in the info's last line, which ties the two together.
        const QString id = QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'));
        QFile content(pads + QStringLiteral("/content-") + id);
        if (!content.open(QIODevice::WriteOnly))
            return 1;
        content.write("Pad number " + QByteArray::number(i) + "\nsecond line\n");
        QFile info(pads + QStringLiteral("/info-") + id);
        if (!info.open(QIODevice::WriteOnly))
            return 1;
        // The positions keep each pad on the screen set below: the furthest right edge is 1199 +
        // 300 = 1499 of 1920, the lowest 699 + 200 = 899 of 1080. Pads 0, 10, 20 and so on are
        // hidden, 100 of 1000.
        info.write(QStringLiteral("width 300\nheight 200\nx %1\ny %2\nfollow_font 1\n"
                                  "follow_color 1\nsticky 0\nhidden %3\nback rgb(238,238,236)\n"
                                  "text rgb(0,0,0)\nfontname Sans 9\ncontent content-%4\n")
                           .arg(i % 1200)
                           .arg(i % 700)
                           .arg(i % 10 == 0 ? 1 : 0)
                           .arg(id)
                           .toUtf8());
    }

    TFilesAndPaths paths;
    paths.DataFolder = root.path() + QStringLiteral("/");
    paths.DatabaseFile = paths.DataFolder + QStringLiteral("notes.data");
    TData data(paths);
    data.OpenDatabase();

    TImportOptions options;
    // Given by hand, since a QCoreApplication knows no screens.
    options.screens = { QRect(0, 0, 1920, 1080) };
    QElapsedTimer timer;
    timer.start();
    const TImportSummary summary = TXpadImporter(data.connection(), options).importFolder(pads);
    const qint64 ms = timer.elapsed();
    std::printf("import of %d Xpad pads: %lld ms (%d imported, %d skipped, target < 2000 ms)\n",
                count, ms, summary.imported, summary.skipped);
    timer.restart();
    // The pads are in the database by now, so this times recognising them. The exit code depends
    // on the first import alone.
    const TImportSummary again = TXpadImporter(data.connection(), options).importFolder(pads);
    std::printf("the same folder again: %lld ms (%d already imported)\n", qint64(timer.elapsed()),
                again.alreadyImported);
    return summary.imported == count ? 0 : 1;
}
