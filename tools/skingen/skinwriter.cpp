/*
 * Paints and saves a whole skins folder from the palette and panel theme lists. writeAll drives
 * the run: each palette gets a sub-folder of frame, icon and shadow images plus a skin.ini, and
 * the panel backgrounds then go straight into the root. Images pass through save, and errors pass
 * through fail, which keeps the message for errorString. The first failure ends the run, and files
 * written before it stay on disk.
 */
#include "skinwriter.h"

#include "controlpanel.h"
#include "icons.h"
#include "noteframe.h"
#include "shadow.h"

#include <QSaveFile>

namespace {

struct TitleIconFile
{
    TitleGlyph glyph;
    // Stem without suffix, because each entry yields two files: "ico_lock" becomes ico_lock.png
    // and ico_lock2.png.
    const char *baseName;
};

constexpr TitleIconFile TitleIconFiles[] = {
    { TitleGlyph::Close, "ico_close" },       { TitleGlyph::Lock, "ico_lock" },
    { TitleGlyph::Reminder, "ico_reminder" }, { TitleGlyph::Sleep, "ico_sleep" },
    { TitleGlyph::Pin, "ico_pin" },           { TitleGlyph::PinDown, "ico_pindown" },
};

} // namespace

SkinFolderWriter::SkinFolderWriter(const QString &skinsFolder) : m_root(skinsFolder) { }

// Returns false so that callers can record the message and leave in one statement. Nothing clears
// m_error on success, so it is meaningful only after writeAll has returned false.
bool SkinFolderWriter::fail(const QString &message)
{
    m_error = message;
    return false;
}

bool SkinFolderWriter::writeAll()
{
    // The path "." stands for the root itself. mkpath also creates missing parents and succeeds if
    // the folder already exists, so a repeated run is fine.
    if (!m_root.mkpath(QStringLiteral(".")))
        return fail(QStringLiteral("cannot create the folder %1").arg(m_root.path()));
    for (const NoteSkinPalette &palette : noteSkinPalettes()) {
        if (!writeSkin(palette))
            return false;
    }
    return writeControlPanels();
}

// No format is passed, so QImage picks it from the suffix of fileName; a name without a known
// image suffix makes the save fail.
bool SkinFolderWriter::save(const QImage &image, const QDir &folder, const QString &fileName)
{
    const QString path = folder.filePath(fileName);
    if (!image.save(path))
        return fail(QStringLiteral("cannot write %1").arg(path));
    return true;
}

bool SkinFolderWriter::writeSkin(const NoteSkinPalette &palette)
{
    if (!m_root.mkpath(palette.folder))
        return fail(
                QStringLiteral("cannot create the folder %1").arg(m_root.filePath(palette.folder)));
    const QDir folder(m_root.filePath(palette.folder));

    const NoteFramePainter frame(palette);
    // The && chain stops at the first failed save, so m_error names that very file.
    const bool framesWritten = save(frame.top(), folder, QStringLiteral("margin_top.bmp"))
            && save(frame.bottom(), folder, QStringLiteral("margin_bottom.bmp"))
            && save(frame.left(), folder, QStringLiteral("margin_left.bmp"))
            && save(frame.right(), folder, QStringLiteral("margin_right.bmp"))
            && save(frame.topLeft(), folder, QStringLiteral("margin_topleft.bmp"))
            && save(frame.topRight(), folder, QStringLiteral("margin_topright.bmp"))
            && save(frame.corner(), folder, QStringLiteral("margin_corner.bmp"))
            && save(frame.body(), folder, QStringLiteral("body.bmp"));
    if (!framesWritten)
        return false;

    const IconPainter icons(palette);
    for (const TitleIconFile &file : TitleIconFiles) {
        const QString base = QString::fromLatin1(file.baseName);
        if (!save(icons.titleIcon(file.glyph, false), folder, base + QStringLiteral(".png"))
            || !save(icons.titleIcon(file.glyph, true), folder, base + QStringLiteral("2.png")))
            return false;
    }
    const bool groupIconsWritten = save(icons.noteIcon(16), folder, QStringLiteral("ico16.png"))
            && save(icons.noteIcon(32), folder, QStringLiteral("ico32.png"))
            && save(icons.noteIcon(24, 0.4), folder, QStringLiteral("ico24o40.png"))
            && save(icons.noteIcon(24, 0.9), folder, QStringLiteral("ico24o90.png"))
            && save(icons.eyeIcon(false), folder, QStringLiteral("ishow.png"))
            && save(icons.eyeIcon(true), folder, QStringLiteral("ihide.png"));
    if (!groupIconsWritten)
        return false;

    // Only the group with ID 1 must carry the shadow, but a skin folder
    // copied or renumbered by hand stays complete when every skin has it.
    const ShadowPainter shadow;
    // The image and its file name come from the same layout entry, which keeps each piece under
    // the name listed for it.
    for (const ShadowPieceLayout &layout : shadowPieceLayouts()) {
        if (!save(shadow.piece(layout), folder, layout.fileName))
            return false;
    }
    return writeSkinIni(folder, palette);
}

bool SkinFolderWriter::writeSkinIni(const QDir &folder, const NoteSkinPalette &palette)
{
    const QString path = folder.filePath(QStringLiteral("skin.ini"));
    // QSaveFile collects the text in a temporary file and replaces skin.ini only on commit, so a
    // failed run leaves an earlier skin.ini intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return fail(QStringLiteral("cannot write %1").arg(path));
    // Each arg call fills the lowest-numbered marker left, so the calls must stay in the order ID,
    // name, colour.
    const QString text = QStringLiteral("[Skin]\n"
                                        "ID=%1\n"
                                        "Name=%2\n"
                                        "FontColor=%3\n"
                                        "FontSize=10\n"
                                        "FontName=#DejaVu Sans#,#Liberation Sans#,#Arial#\n")
                                 .arg(palette.id)
                                 .arg(palette.name)
                                 .arg(windowsColorValue(palette.text));
    file.write(text.toUtf8());
    // commit also returns false if the write before it failed, which is why that result is not
    // tested separately.
    if (!file.commit())
        return fail(QStringLiteral("cannot write %1").arg(path));
    return true;
}

// Relies on writeAll having created the root. A theme with index 3 is saved as ControlPanel3.png.
bool SkinFolderWriter::writeControlPanels()
{
    for (const PanelTheme &theme : panelThemes()) {
        const QString fileName = QStringLiteral("ControlPanel%1.png").arg(theme.index);
        if (!save(ControlPanelPainter(theme).background(), m_root, fileName))
            return false;
    }
    return true;
}
