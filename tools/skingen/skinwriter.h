#pragma once

#include "palette.h"

#include <QDir>
#include <QImage>
#include <QString>

// Writes a complete skins folder: one sub-folder per note colour group and
// the Control Panel backgrounds beside them. Every write is checked, because
// the program refuses to draw a note whose skin misses a single file.
class SkinFolderWriter
{
public:
    explicit SkinFolderWriter(const QString &skinsFolder);

    bool writeAll();
    QString errorString() const { return m_error; }

private:
    bool writeSkin(const NoteSkinPalette &palette);
    bool writeSkinIni(const QDir &folder, const NoteSkinPalette &palette);
    bool writeControlPanels();
    bool save(const QImage &image, const QDir &folder, const QString &fileName);
    bool fail(const QString &message);

    QDir m_root;
    QString m_error;
};
