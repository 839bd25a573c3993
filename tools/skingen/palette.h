#pragma once

#include <QColor>
#include <QList>
#include <QString>

// The colours of one note colour group. Every picture of a skin folder is
// derived from these few values, so a new colour group is one more entry in
// noteSkinPalettes() and nothing else.
struct NoteSkinPalette
{
    int id = 0;
    QString name;
    QString folder;
    QColor paperTop; // writing area, top of the gradient
    QColor paperBottom; // writing area, bottom; also the window colour
    QColor titleTop;
    QColor titleBottom;
    QColor border;
    QColor text; // default font colour of new notes in this group

    // Ink of the title-bar icons: a deep tone of the group's own hue, which
    // reads better on the tinted title bar than neutral grey or black.
    QColor glyphInk() const;
    // A saturated middle tone used as an accent (the iris of the eye icons).
    QColor accent() const;
};

// One colour theme of the program's own windows; only the Control Panel
// background picture is drawn from it here.
struct PanelTheme
{
    int index = 0;
    QString name;
    QColor top;
    QColor bottom;
    QColor border;
    bool dark = false;
};

QList<NoteSkinPalette> noteSkinPalettes();
QList<PanelTheme> panelThemes();

// skin.ini stores colours the way the note's font colour is kept in the
// database: 0x00BBGGRR as a decimal number.
quint32 windowsColorValue(const QColor &color);

QColor mixColors(const QColor &from, const QColor &to, qreal t);
