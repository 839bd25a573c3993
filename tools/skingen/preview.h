#pragma once

#include <QDir>
#include <QImage>
#include <QString>

// Composes a contact sheet from a finished skins folder, reading the files
// back from disk the way the program does: every note skin as a note window
// with its shadow, each skin's icons on its title bar, and the Control Panel
// backgrounds with group icons and button glyphs in place. It is for
// looking at, not for shipping.
class PreviewComposer
{
public:
    explicit PreviewComposer(const QString &skinsFolder);

    QImage compose();
    QString errorString() const { return m_error; }

private:
    struct Skin
    {
        QString folder;
        QString name;
        QColor fontColor;
    };

    QImage load(const QString &folder, const QString &fileName);
    QList<Skin> readSkins();
    QImage note(const Skin &skin, int variant);
    QImage noteWithShadow(const Skin &skin, int variant);
    QImage iconStrip(const Skin &skin);
    QImage controlPanel(int theme, const QList<Skin> &skins, int selected);

    QDir m_root;
    QString m_error;
};
