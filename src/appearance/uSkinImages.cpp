/*
 * Finds and reads the picture files of a skin folder. Two tables, indexed by the enum values,
 * supply the file names to the name functions and to the two Read functions. Those load file by
 * file through readImage() and give up at the first failure, so a caller never receives a partly
 * filled set.
 */
#include "appearance/uSkinImages.h"

#include <QFileInfo>
#include <QImageReader>

namespace {
// The order must match TNoteImage, as the enum value is the index: Body is 7 and finds "body.bmp".
// The compiler rejects surplus names, but not swapped ones, and a missing name would leave a null
// pointer at the end.
constexpr std::array<const char *, NoteImageCount> NoteImageFiles = {
    "margin_top.bmp",     "margin_bottom.bmp",   "margin_left.bmp",   "margin_right.bmp",
    "margin_topleft.bmp", "margin_topright.bmp", "margin_corner.bmp", "body.bmp",
    "ico_close.png",      "ico_close2.png",      "ico_lock.png",      "ico_lock2.png",
    "ico_reminder.png",   "ico_reminder2.png",   "ico_sleep.png",     "ico_sleep2.png",
    "ico_pin.png",        "ico_pin2.png",        "ico_pindown.png",   "ico_pindown2.png",
};

// The same rule ties this table to TShadowPiece.
constexpr std::array<const char *, ShadowPieceCount> ShadowPieceFiles = {
    "shadow_left.png",
    "shadow_right.png",
    "shadow_top.png",
    "shadow_topleft.png",
    "shadow_topright.png",
    "shadow_topleft_bottom.png",
    "shadow_topright_bottom.png",
    "shadow_bottom.png",
    "shadow_bottomleft.png",
    "shadow_bottomright.png",
    "shadow_bottomleft_top.png",
    "shadow_bottomright_top.png",
};

bool readImage(const QString &path, QImage &image, QString *error)
{
    QImageReader reader(path);
    if (reader.read(&image))
        return true;
    // The file is looked up only after a failed read, to tell a missing picture from an unreadable
    // one.
    if (error) {
        *error = QFileInfo::exists(path)
                ? QStringLiteral("The skin picture \"%1\" cannot be read: %2")
                          .arg(path, reader.errorString())
                : QStringLiteral("The skin picture \"%1\" is missing.").arg(path);
    }
    return false;
}
} // namespace

QString SkinFiles::noteImageFile(TNoteImage image)
{
    return QString::fromLatin1(NoteImageFiles[size_t(image)]);
}

QString SkinFiles::shadowPieceFile(TShadowPiece piece)
{
    return QString::fromLatin1(ShadowPieceFiles[size_t(piece)]);
}

bool SkinFiles::isPlainFolderName(const QString &folder)
{
    // Only the whole names "." and ".." are refused, so "my..skin" passes. The backslash is tested
    // on every platform because Windows takes it as a separator.
    return !folder.isEmpty() && folder != u"." && folder != u".." && !folder.contains(u'/')
            && !folder.contains(u'\\') && !folder.contains(QChar(0));
}

std::optional<TNoteImages> ReadNoteImages(const QString &folder, QString *error)
{
    TNoteImages images;
    for (int i = 0; i < NoteImageCount; ++i) {
        if (!readImage(folder + QLatin1String(NoteImageFiles[size_t(i)]), images[size_t(i)], error))
            return std::nullopt;
    }
    return images;
}

std::optional<TShadowPieces> ReadShadowPieces(const QString &folder, QString *error)
{
    TShadowPieces pieces;
    for (int i = 0; i < ShadowPieceCount; ++i) {
        QImage &piece = pieces[size_t(i)];
        if (!readImage(folder + QLatin1String(ShadowPieceFiles[size_t(i)]), piece, error))
            return std::nullopt;
        // piece refers to the element inside pieces, so this converts the stored image itself.
        piece.convertTo(QImage::Format_ARGB32_Premultiplied);
    }
    return pieces;
}
