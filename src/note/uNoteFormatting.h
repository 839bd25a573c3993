#pragma once

#include "note/uColourPalette.h"
#include "note/uFormatRules.h"
#include "note/uNoteFeatureHost.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>

class TFormatToolbar;

// A note's formatting: the floating toolbar shown beside its menu, the
// colour palette, and the keys that click the toolbar's buttons. What the
// toolbar holds (font, size, colour, bold, italic, alignment) is applied
// to the selection, or to the text typed next. The toolbar and palette are
// made when first needed.
class TNoteFormatting : public QObject
{
    Q_OBJECT
public:
    explicit TNoteFormatting(INoteFeatureHost &note);

    // What the toolbar holds and would apply.
    const FormatRules::TFormatState &formatState() const { return m_format; }
    // The toolbar takes what the text at the caret has.
    void loadFromCaret();
    // The note took a group's looks: the toolbar starts from its defaults.
    void groupApplied(const QString &fontName, int fontSize, const QColor &colour);

    TFormatToolbar *toolbar();
    bool toolbarVisible() const;
    // Shows the toolbar beside the note's open menu.
    void showToolbarBeside(const QRect &menu);
    void placeToolbarBeside(const QRect &menu);
    // Hides the toolbar and the palette.
    void hideToolbar();
    // A press that the open menu took, meant for the toolbar under it: true
    // when the toolbar works the control there.
    bool pressToolbarAt(const QPoint &global);

    TColourPalette *palette();
    void setColourDialog(TColourPalette::ColourDialog dialog);
    void openPalette(const QPoint &pointer);
    void applyColour(const QColor &colour);
    // The colour theme of the toolbar and palette, now and when made.
    void applyTheme(int theme, const QString &skinsFolder);

    // The toolbar's buttons, as their clicks and keys run them.
    void clickBold();
    void clickItalic();
    void clickAlignLeft();
    void clickAlignRight();
    void clickLarger();
    void clickSmaller();

private:
    void createShortcuts();
    void syncToolbar();
    void applyText(FormatRules::TTextChange change);
    void applyAlignment();
    void stepSize(int (*step)(int));

    INoteFeatureHost &m_note;
    FormatRules::TFormatState m_format;
    QPointer<TFormatToolbar> m_toolbar;
    QPointer<TColourPalette> m_palette;
    TColourPalette::ColourDialog m_colourDialog;
    int m_theme = -1;
    QString m_skinsFolder;
};
