// skingen draws every picture of the program's skins folder, and with
// --app-icons the program's own icon. It runs at build time; nothing it draws
// comes from anywhere but the code in this folder.

#include "appicon.h"
#include "preview.h"
#include "skinwriter.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Prints the message and always returns 1, so a failing step in main can end with "return
// report(...)". Exit status 1 means the work failed; 2 is kept for a command line that makes no
// sense.
int report(const QString &message)
{
    std::fprintf(stderr, "skingen: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    // The tool never shows a window and runs on build machines without a
    // display; text in the preview still needs a platform for its fonts.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The constructor chooses the platform plugin, so the variable must be set before this line. A
    // platform already named in the environment is kept.
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("skingen"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
            QStringLiteral("Draws the note skins and Control Panel backgrounds."));
    parser.addHelpOption();
    const QCommandLineOption previewOption(
            QStringLiteral("preview"),
            QStringLiteral("Also compose a contact sheet of all skins into <png>."),
            QStringLiteral("png"));
    parser.addOption(previewOption);
    const QCommandLineOption appIconsOption(
            QStringLiteral("app-icons"),
            QStringLiteral("Instead of the skins, draw the program's icon in the hicolor theme "
                           "under <share-folder>/icons, named <name>."),
            QStringLiteral("share-folder:name"));
    parser.addOption(appIconsOption);
    parser.addPositionalArgument(
            QStringLiteral("skins-folder"),
            QStringLiteral("Folder to write the skins into (optional with --preview)."));
    // Ends the program itself after --help or an unknown option, so the code below sees only
    // options that parsed.
    parser.process(app);

    const QStringList arguments = parser.positionalArguments();
    if (parser.isSet(appIconsOption)) {
        const QString value = parser.value(appIconsOption);
        // Splitting at the last colon lets the folder contain colons: "C:/share:notes" gives
        // "C:/share" and "notes". The name therefore cannot contain one.
        const qsizetype colon = value.lastIndexOf(u':');
        // The first test covers both a missing colon (-1) and an empty folder (0), the second an
        // empty name. A skins folder is refused because this mode draws no skins.
        if (colon <= 0 || colon == value.size() - 1 || !arguments.isEmpty()) {
            std::fputs(qPrintable(parser.helpText()), stderr);
            return 2;
        }
        QString error;
        if (!AppIconPainter(noteSkinPalettes().first())
                     .writeTheme(value.left(colon), value.mid(colon + 1), &error))
            return report(error);
        return 0;
    }
    const bool wantsPreview = parser.isSet(previewOption);
    if (arguments.size() > 1 || (arguments.isEmpty() && !wantsPreview)) {
        std::fputs(qPrintable(parser.helpText()), stderr);
        return 2;
    }

    // Declared at function scope because its destructor deletes the folder: the skins written
    // there must last until the composer has read them back.
    QTemporaryDir scratch;
    QString skinsFolder;
    if (!arguments.isEmpty()) {
        skinsFolder = arguments.first();
    } else {
        if (!scratch.isValid())
            return report(QStringLiteral("cannot create a temporary folder"));
        skinsFolder = scratch.filePath(QStringLiteral("skins"));
    }

    SkinFolderWriter writer(skinsFolder);
    // The skins must be complete on disk before the preview starts, since the composer loads files
    // rather than taking images from the writer.
    if (!writer.writeAll())
        return report(writer.errorString());

    if (wantsPreview) {
        PreviewComposer composer(skinsFolder);
        const QImage sheet = composer.compose();
        if (sheet.isNull())
            return report(composer.errorString());
        const QString previewPath = parser.value(previewOption);
        if (!sheet.save(previewPath))
            return report(QStringLiteral("cannot write %1").arg(previewPath));
    }
    return 0;
}
