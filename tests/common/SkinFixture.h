#pragma once

// Builds small but complete skin folders on disk for the appearance tests,
// so that scans and loads read real files.

#include "appearance/uSkinImages.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

namespace SkinFixture {

inline bool writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

inline QImage filled(int width, int height, const QColor &color,
                     QImage::Format format = QImage::Format_ARGB32)
{
    QImage image(width, height, format);
    image.fill(color);
    return image;
}

// The size each note picture has in a shipped skin.
inline QSize noteImageSize(TNoteImage image)
{
    switch (image) {
    case TNoteImage::Top:
        return { 32, 22 };
    case TNoteImage::Bottom:
        return { 32, 4 };
    case TNoteImage::Left:
    case TNoteImage::Right:
        return { 4, 32 };
    case TNoteImage::TopLeft:
    case TNoteImage::TopRight:
        return { 4, 22 };
    case TNoteImage::Corner:
        return { 4, 4 };
    case TNoteImage::Body:
        return { 32, 32 };
    default:
        return { 16, 16 };
    }
}

// Writes folder/skin.ini with iniText (omitted when iniText is null) and
// every picture of a skin, painted in color so that a test can tell which
// skin a load read. The small icons carry the color too, with the hide icon
// a little darker so that it can be told apart from ico16.
inline bool writeSkin(const QString &skinsFolder, const QString &folder, const QByteArray &iniText,
                      const QColor &color = QColor(255, 240, 120))
{
    const QString dir = skinsFolder + folder + u'/';
    if (!QDir().mkpath(dir))
        return false;
    if (!iniText.isNull() && !writeText(dir + "skin.ini", iniText))
        return false;
    bool ok = true;
    for (int i = 0; i < NoteImageCount; ++i) {
        const auto image = TNoteImage(i);
        const QString file = SkinFiles::noteImageFile(image);
        const QSize size = noteImageSize(image);
        const bool bitmap = file.endsWith(".bmp");
        ok = ok
                && filled(size.width(), size.height(), color,
                          bitmap ? QImage::Format_RGB32 : QImage::Format_ARGB32)
                           .save(dir + file);
    }
    for (int i = 0; i < ShadowPieceCount; ++i)
        ok = ok
                && filled(6, 6, QColor(0, 0, 0, 60))
                           .save(dir + SkinFiles::shadowPieceFile(TShadowPiece(i)));
    ok = ok && filled(16, 16, color).save(dir + SkinFiles::SmallIcon);
    ok = ok && filled(16, 16, color.darker(150)).save(dir + SkinFiles::HideIcon);
    ok = ok && filled(16, 16, color).save(dir + SkinFiles::ShowIcon);
    ok = ok && filled(32, 32, color).save(dir + SkinFiles::NewNoteIcon);
    ok = ok && filled(24, 24, color).save(dir + SkinFiles::PanelIcon);
    ok = ok && filled(24, 24, color.lighter(120)).save(dir + SkinFiles::PanelIconHover);
    return ok;
}

inline QByteArray skinIni(int id, const QByteArray &name, const QByteArray &extra = {})
{
    QByteArray text = "[Skin]\nID=" + QByteArray::number(id) + "\n";
    if (!name.isNull())
        text += "Name=" + name + "\n";
    return text + extra;
}

inline int scalar(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        return -1;
    return q.value(0).toInt();
}

inline bool addNote(const QSqlDatabase &db, const QString &uniqueId, int skinId,
                    const QByteArray &text = {})
{
    QSqlQuery q(db);
    q.prepare("INSERT INTO Notes (UniqueID, SkinID, RVFData, TextData, LockData, WHandle) VALUES "
              "(?, ?, ?, ?, '0', 0)");
    q.addBindValue(uniqueId);
    q.addBindValue(skinId);
    q.addBindValue(text);
    q.addBindValue(text);
    return q.exec();
}

} // namespace SkinFixture
