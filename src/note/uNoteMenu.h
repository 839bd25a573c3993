#pragma once

#include "note/uNoteFeatureHost.h"
#include "note/uNoteFormatting.h"

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QPointer>

class QAction;
class QMenu;
class TNoteFrameSurface;
struct TNoteContext;

// A note's popup menu, shown with the note's formatting toolbar beside it,
// and the note's keys for select all, find and print. The note creates one
// and forwards what it hears about its group; everything else is heard
// through event filters on the note's text and title bar. The menu is made
// when first needed, so a note that is never right-clicked costs nothing.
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
    void hideToolbar() { m_formatting.hideToolbar(); }
    bool toolbarVisible() const { return m_formatting.toolbarVisible(); }

    TNoteFormatting &formatting() { return m_formatting; }
    void setColourDialog(TColourPalette::ColourDialog dialog)
    {
        m_formatting.setColourDialog(std::move(dialog));
    }
    const FormatRules::TFormatState &formatState() const { return m_formatting.formatState(); }
    // Made on first use.
    QMenu *menu();
    TFormatToolbar *toolbar() { return m_formatting.toolbar(); }
    TColourPalette *palette() { return m_formatting.palette(); }
    QAction *action(const char *name) const;
    void clickBold() { m_formatting.clickBold(); }
    void applyColour(const QColor &colour) { m_formatting.applyColour(colour); }
    void openPalette(const QPoint &pointer) { m_formatting.openPalette(pointer); }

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
    void applyTheme();
    // A point of the frame on the note's title bar.
    bool isTitleAt(const QPointF &pos) const;
    QAction *addAction(QMenu *menu, const char *name, const QString &key, const QString &english,
                       const QIcon &icon = QIcon(), const QString &shortcut = QString());
    QAction *addCommand(QMenu *menu, TNoteCommand command, const char *name, const QString &key,
                        const QString &english, int image, const QString &shortcut = QString());

    INoteFeatureHost &m_note;
    TNoteContext &m_ctx;
    QImage m_hideGroupPicture;
    QMenu *m_menu = nullptr;
    QMenu *m_groupMenu = nullptr;
    TNoteFrameSurface *m_frame = nullptr;
    TNoteFormatting m_formatting;
    int m_appliedTheme = -1;
    QList<std::pair<QAction *, TNoteCommand>> m_commands;
};
