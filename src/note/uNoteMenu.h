#pragma once

#include "uColourPalette.h"
#include "uFormatRules.h"
#include "uNoteFeatureHost.h"

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QPointer>

class QAction;
class QMenu;
class TFormatToolbar;
struct TNoteContext;

// A note's popup menu with its floating formatting toolbar and colour
// palette, and the formatting keys of the note. The note creates one and
// forwards what it hears about its group; everything else is heard through
// event filters on the note's text and title bar. The menu, toolbar and
// palette are made when first needed, so a note that is never right-clicked
// costs nothing.
class TNoteMenu : public QObject
{
    Q_OBJECT
public:
    TNoteMenu(INoteFeatureHost &note, TNoteContext &context);
    ~TNoteMenu() override;

    // Opens the menu at a point of the screen, as a right press in the text
    // does, with the toolbar loaded from the caret.
    void popUp(const QPoint &global);
    // The note took a group's looks: the toolbar starts from its defaults
    // and "Hide This Group" shows the group's hide picture.
    void groupApplied(const QString &fontName, int fontSize, const QColor &colour,
                      const QImage &hideGroupPicture);
    // Hides the toolbar and the palette.
    void hideToolbar();
    bool toolbarVisible() const;

    void setColourDialog(TColourPalette::ColourDialog dialog);

    // What the toolbar holds and would apply.
    const FormatRules::TFormatState &formatState() const { return m_format; }
    // Made on first use.
    QMenu *menu();
    TFormatToolbar *toolbar();
    TColourPalette *palette();
    QAction *action(const char *name) const;

    // The toolbar's controls, as their clicks and keys run them.
    void clickBold();
    void clickItalic();
    void clickAlignLeft();
    void clickAlignRight();
    void clickLarger();
    void clickSmaller();
    void applyColour(const QColor &colour);
    void openPalette(const QPoint &pointer);

signals:
    // The menu is opening: the note becomes the active note of its group.
    void opening();
    void deleteRequested();
    void hideAllRequested();
    void hideThisGroupRequested();
    void hideOtherRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool menuEvent(QMenu *popup, QEvent *event);
    void closeMenus();
    void createShortcuts();
    void buildMenu();
    void UpdateNoteGroupsButtons();
    void menuShown();
    void NoteShowToolbar();
    void placeToolbar();
    void applyTheme();
    void applyText(FormatRules::TTextChange change);
    void applyAlignment();
    void syncToolbar();
    void loadFromCaret();
    void stepSize(int (*step)(int));
    QAction *addAction(QMenu *menu, const char *name, const QString &key, const QString &english,
                       const QIcon &icon = QIcon(), const QString &shortcut = QString());
    QAction *addCommand(QMenu *menu, TNoteCommand command, const char *name, const QString &key,
                        const QString &english, int image, const QString &shortcut = QString());

    INoteFeatureHost &m_note;
    TNoteContext &m_ctx;
    FormatRules::TFormatState m_format;
    QImage m_hideGroupPicture;
    QMenu *m_menu = nullptr;
    QMenu *m_groupMenu = nullptr;
    QPointer<TFormatToolbar> m_toolbar;
    QPointer<TColourPalette> m_palette;
    TColourPalette::ColourDialog m_colourDialog;
    int m_appliedTheme = -1;
    QList<std::pair<QAction *, TNoteCommand>> m_commands;
};
