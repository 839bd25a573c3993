/*
 * Gives a note its popup menu, the formatting toolbar that opens beside it, and the window's keys
 * for select all, find and print. A context menu event on the text reaches eventFilter(), which
 * calls popUp(): it emits opening(), builds the menu if there is none yet, applies the theme, sets
 * the item states, loads the formatting from the caret and opens the menu. As the menu shows,
 * menuShown() refills the group submenu and queues the placing of the toolbar. The same event
 * filter hears the editor, its viewport and the frame, and decides from the watched object and the
 * event when the toolbar goes away. Commands leave through runNoteCommand() or signals, so this
 * class changes no note data itself.
 */
#include "note/uNoteMenu.h"

#include "appearance/uColourThemes.h"
#include "appearance/uImageList.h"
#include "appearance/uSkinsAndGroupsData.h"
#include "i18n/uLanguage.h"
#include "note/uFormatToolbar.h"
#include "note/uNoteContext.h"
#include "note/uNoteEditor.h"
#include "note/uNoteFrameSurface.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QShortcut>
#include <QTextCursor>
#include <QTextDocument>

namespace {
// A null image gives an empty icon, so the item simply shows no picture.
QIcon iconOf(const QImage &image)
{
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

QString menuText(const QString &key, const QString &english)
{
    return LangText(QStringLiteral("menus"), key, english);
}
} // namespace

// The note window is the parent, so the menu object goes with it at the latest. The editor must
// exist by now, and the frame must already be a child of the window to be found below.
TNoteMenu::TNoteMenu(INoteFeatureHost &note, TNoteContext &context)
    : QObject(note.noteWindow()), m_note(note), m_ctx(context), m_formatting(note)
{
    TNoteEditor *editor = m_note.noteEditor();
    // QTextEdit gets its keys on the editor and its mouse presses on the viewport, so the filter
    // has to sit on both.
    editor->installEventFilter(this);
    editor->viewport()->installEventFilter(this);
    // Looked up once. Without a frame m_frame stays null, and presses on the title bar are then
    // not heard.
    m_frame = m_note.noteWindow()->findChild<TNoteFrameSurface *>();
    if (m_frame)
        m_frame->installEventFilter(this);
    createShortcuts();
}

TNoteMenu::~TNoteMenu() = default;

void TNoteMenu::createShortcuts()
{
    QWidget *window = m_note.noteWindow();
    // The shortcuts are children of the window, not of the menu, so they need no menu to have been
    // built.
    const auto key = [window](QKeyCombination keys, auto &&run) {
        auto *shortcut =
                new QShortcut(QKeySequence(keys), window, std::forward<decltype(run)>(run));
        // The keys work whichever child of the note has the focus, but not while another window is
        // active.
        shortcut->setContext(Qt::WindowShortcut);
    };
    // The formatting keys belong to the note's formatting.
    key(Qt::CTRL | Qt::Key_A, [this] {
        // Ctrl+A does nothing on a locked note.
        if (m_note.isLocked())
            return;
        m_note.noteEditor()->selectAll();
        m_note.noteEditor()->viewport()->update();
    });
    key(Qt::CTRL | Qt::Key_F, [this] { m_note.runNoteCommand(TNoteCommand::FindText); });
    key(Qt::CTRL | Qt::Key_P, [this] { m_note.runNoteCommand(TNoteCommand::Print); });
}

// --- The menu -------------------------------------------------------------------

QMenu *TNoteMenu::menu()
{
    // Built once and then reused. Later changes reach the same menu through popUp(), menuShown()
    // and groupApplied().
    if (!m_menu)
        buildMenu();
    return m_menu;
}

QAction *TNoteMenu::addAction(QMenu *menu, const char *name, const QString &key,
                              const QString &english, const QIcon &icon, const QString &shortcut)
{
    // The shortcut is only shown: the keys themselves belong to the note
    // window, so they work whether or not the menu was ever opened.
    QString text = menuText(key, english);
    // A menu draws what follows a tab in its shortcut column. Setting a real shortcut on the
    // action would give the window two owners of one key, and Qt runs neither when a key is
    // ambiguous.
    if (!shortcut.isEmpty())
        text += QLatin1Char('\t') + shortcut;
    QAction *action = menu->addAction(icon, text);
    // The object name is what action() searches by, so it must stay unique within the menu and its
    // submenus.
    action->setObjectName(QLatin1String(name));
    return action;
}

// Adds an item that runs a note command. The pair kept in m_commands lets popUp() ask at each
// opening whether the command is available. A negative image, such as the -1 of Find Text, means
// no icon.
QAction *TNoteMenu::addCommand(QMenu *menu, TNoteCommand command, const char *name,
                               const QString &key, const QString &english, int image,
                               const QString &shortcut)
{
    QAction *action = addAction(menu, name, key, english,
                                image >= 0 ? TImageList::shared().icon(image) : QIcon(), shortcut);
    connect(action, &QAction::triggered, this, [this, command] { m_note.runNoteCommand(command); });
    m_commands.append({ action, command });
    return action;
}

// Runs once, from menu(). The actions are children of their menus, so action() finds those in
// submenus as well. Items made with addAction() alone are connected here one by one and are not in
// m_commands.
void TNoteMenu::buildMenu()
{
    const TImageList &images = TImageList::shared();
    m_menu = new QMenu(m_note.noteWindow());
    m_menu->setObjectName(QStringLiteral("NotePopupMenu"));
    TNoteEditor *editor = m_note.noteEditor();

    // Cut, copy and paste go straight to the editor's own slots. Their enabled states are set in
    // popUp(), before the menu is seen.
    connect(addAction(m_menu, "mnuCut", QStringLiteral("MNU_CUT"), QStringLiteral("Cut"),
                      images.icon(ProgramImages::Cut)),
            &QAction::triggered, editor, &QTextEdit::cut);
    connect(addAction(m_menu, "mnuCopy", QStringLiteral("MNU_COPY"), QStringLiteral("Copy"),
                      iconOf(images.copyPicture())),
            &QAction::triggered, editor, &QTextEdit::copy);
    connect(addAction(m_menu, "mnuPaste", QStringLiteral("MNU_PASTE"), QStringLiteral("Paste"),
                      images.icon(ProgramImages::Paste)),
            &QAction::triggered, editor, &QTextEdit::paste);
    connect(addAction(m_menu, "mnuSelectAll", QStringLiteral("MNU_SELECTALL"),
                      QStringLiteral("Select all")),
            &QAction::triggered, this, [editor] {
                editor->selectAll();
                editor->viewport()->update();
            });
    m_menu->addSeparator();

    // Left empty here: UpdateNoteGroupsButtons() fills it each time the menu is about to show, so
    // groups added or renamed since then appear.
    m_groupMenu = m_menu->addMenu(menuText(QStringLiteral("MNU_GROUP"), QStringLiteral("Group")));
    m_groupMenu->setObjectName(QStringLiteral("mnuGroup"));
    // The entry that opens the submenu is an action apart from the submenu, so it needs a name of
    // its own to be found by action().
    m_groupMenu->menuAction()->setObjectName(QStringLiteral("mnuGroupItem"));

    QMenu *settings =
            m_menu->addMenu(menuText(QStringLiteral("MNU_SETTINGS"), QStringLiteral("Settings")));
    settings->setObjectName(QStringLiteral("mnuSettings"));
    addCommand(settings, TNoteCommand::Reminder, "mnuReminder", QStringLiteral("MNU_REMINDER"),
               QStringLiteral("Reminder"), ProgramImages::Reminder);
    addCommand(settings, TNoteCommand::Lock, "mnuLock", QStringLiteral("MNU_LOCK"),
               QStringLiteral("Lock"), ProgramImages::Lock);

    QMenu *advanced =
            m_menu->addMenu(menuText(QStringLiteral("MNU_ADVANCED"), QStringLiteral("Advanced")));
    advanced->setObjectName(QStringLiteral("mnuAdvanced"));
    addCommand(advanced, TNoteCommand::FindText, "mnuFindOnNote", QStringLiteral("MNU_FINDONNOTE"),
               QStringLiteral("Find Text..."), -1,
               QKeySequence(Qt::CTRL | Qt::Key_F).toString(QKeySequence::NativeText));
    advanced->addSeparator();
    addCommand(advanced, TNoteCommand::Print, "mnuPrint", QStringLiteral("MNU_PRINT"),
               QStringLiteral("Print"), ProgramImages::Print,
               QKeySequence(Qt::CTRL | Qt::Key_P).toString(QKeySequence::NativeText));
    addCommand(advanced, TNoteCommand::SendEMail, "mnuSendToEMail",
               QStringLiteral("MNU_SENDTOEMAIL"), QStringLiteral("Send to e-mail"),
               ProgramImages::EMail);
    addCommand(advanced, TNoteCommand::InsertLinkToFile, "mnuLinkToFile",
               QStringLiteral("MNU_LINKTOFILE"), QStringLiteral("Insert link to file"),
               ProgramImages::LinkToFile);
    m_menu->addSeparator();

    connect(addAction(m_menu, "mnuDelete", QStringLiteral("MNU_DELETE"), QStringLiteral("Delete"),
                      images.icon(ProgramImages::Delete)),
            &QAction::triggered, this, &TNoteMenu::deleteRequested);
    connect(addAction(m_menu, "mnuHideAllNotes", QStringLiteral("MNU_HIDEALLNOTES"),
                      QStringLiteral("Hide All Notes"), images.icon(ProgramImages::HideAllNotes)),
            &QAction::triggered, this, &TNoteMenu::hideAllRequested);
    // groupApplied() may have run before the menu existed; the picture it kept is used here.
    connect(addAction(m_menu, "mnuHideThisGroup", QStringLiteral("MNU_HIDETHISGROUPNOTES"),
                      QStringLiteral("Hide This Group"), iconOf(m_hideGroupPicture)),
            &QAction::triggered, this, &TNoteMenu::hideThisGroupRequested);
    connect(addAction(m_menu, "mnuHideOtherNotes", QStringLiteral("MNU_HIDEOTHERNOTES"),
                      QStringLiteral("Hide Other Notes")),
            &QAction::triggered, this, &TNoteMenu::hideOtherRequested);

    // Every command of the menu, in a submenu too, first hides the toolbar.
    connect(m_menu, &QMenu::triggered, this, [this] { hideToolbar(); });
    // aboutToShow comes on every opening, so the groups are read afresh each time although the
    // menu is built only once.
    connect(m_menu, &QMenu::aboutToShow, this, &TNoteMenu::menuShown);
    // The window system may still move the menu after it is shown (away
    // from a screen edge); the toolbar follows it. The menus also hold the
    // pointer and the keyboard while open: a press on the toolbar and
    // Escape reach them first.
    m_menu->installEventFilter(this);
    for (QMenu *submenu : m_menu->findChildren<QMenu *>())
        submenu->installEventFilter(this);
}

// Gives null before the menu is built and for a name nobody has. popUp() can use the result
// unchecked because it calls menu() first.
QAction *TNoteMenu::action(const char *name) const
{
    return m_menu ? m_menu->findChild<QAction *>(QLatin1String(name)) : nullptr;
}

void TNoteMenu::popUp(const QPoint &global)
{
    // Sent before anything is read, so what a directly connected slot changes, the session's
    // current group for one, is already seen by applyTheme() and by the item states below.
    emit opening();
    QMenu *popup = menu();
    applyTheme();

    TNoteEditor *editor = m_note.noteEditor();
    const QTextCursor caret = editor->textCursor();
    // A failed read of the groups counts as no groups: valueOr({}) gives an empty list and groups
    // is 0.
    const int groups = int(m_ctx.skins.groups().activeGroupsInOrder().valueOr({}).size());
    const FormatRules::TMenuItems items =
            FormatRules::menuItems(caret.hasSelection(), editor->canPaste(), groups);
    action("mnuCut")->setEnabled(items.cut);
    action("mnuCopy")->setEnabled(items.copy);
    action("mnuPaste")->setEnabled(items.paste);
    action("mnuHideThisGroup")->setVisible(items.hideThisGroup);
    // Asked anew at each opening, as a command's availability can change while the menu is closed.
    for (const auto &[item, command] : std::as_const(m_commands))
        item->setEnabled(m_note.noteCommandAvailable(command));

    // Loaded before the menu opens, so the toolbar already matches the caret when menuShown()
    // brings it up. popup() does not wait for a choice: it returns while the menu is still open.
    m_formatting.loadFromCaret();
    popup->popup(global);
}

void TNoteMenu::menuShown()
{
    UpdateNoteGroupsButtons();
    // Placed once the menu has its final place on the screen.
    QMetaObject::invokeMethod(
            this,
            [this] {
                // The call is queued, so the menu may have closed again before it runs. Without
                // this test the toolbar would appear alone.
                if (m_menu && m_menu->isVisible())
                    m_formatting.showToolbarBeside(m_menu->geometry());
            },
            Qt::QueuedConnection);
}

// Throws away the old group items and makes one for each active group. It needs m_groupMenu, which
// holds because its only caller is connected in buildMenu().
void TNoteMenu::UpdateNoteGroupsButtons()
{
    // actions() returns a copy of the list, so removing items inside the loop does not disturb it.
    for (QAction *old : m_groupMenu->actions()) {
        m_groupMenu->removeAction(old);
        // Deleted later rather than at once, so an action is not destroyed while one of its own
        // signals is still being delivered.
        old->deleteLater();
    }
    // If the groups cannot be read, the submenu stays empty.
    const QList<TActiveGroup> groups = m_ctx.skins.groups().activeGroupsInOrder().valueOr({});
    for (int i = 0; i < groups.size(); ++i) {
        const TActiveGroup &group = groups[i];
        QAction *item = m_groupMenu->addAction(iconOf(m_ctx.skins.smallImage(group.ImgIdx1)),
                                               group.CustomName);
        // The name carries the position, not the group: the first group in order is
        // dxBarNoteGroupMenuButton0 whatever its ID. The ID itself is in the action's data.
        item->setObjectName(QStringLiteral("dxBarNoteGroupMenuButton%1").arg(i));
        item->setData(group.ID);
        // The note's own group carries the check mark.
        item->setCheckable(true);
        item->setChecked(group.ID == m_note.noteGroupId());
        // The ID is captured by value because group refers into a local list that is gone when the
        // item is chosen.
        connect(item, &QAction::triggered, this, [this, id = group.ID] {
            hideToolbar();
            m_note.moveToGroup(id);
        });
    }
}

void TNoteMenu::applyTheme()
{
    // Only a theme that changed is applied again: style sheets are slow to
    // apply and the menu opens often.
    const int theme = ChooseColourTheme(m_ctx.general, m_ctx.session.currentGroup(), QString());
    // m_appliedTheme starts at -1, so the first opening applies any other index. If theme 2 is
    // applied and 2 is chosen again, nothing is done; a change to 3 styles both menu and toolbar.
    if (theme == m_appliedTheme)
        return;
    m_appliedTheme = theme;
    const QString skins = m_ctx.paths.SkinsFolder;
    ApplyColourThemeIndex(menu(), theme, skins);
    m_formatting.applyTheme(theme, skins);
}

void TNoteMenu::groupApplied(const QString &fontName, int fontSize, const QColor &colour,
                             const QImage &hideGroupPicture)
{
    // Kept even when the menu is not built yet, since action() then gives null and buildMenu() has
    // to find the picture later.
    m_hideGroupPicture = hideGroupPicture;
    if (QAction *hideGroup = action("mnuHideThisGroup"))
        hideGroup->setIcon(iconOf(hideGroupPicture));
    m_formatting.groupApplied(fontName, fontSize, colour);
}

// --- What the note's text and title tell ---------------------------------------

bool TNoteMenu::menuEvent(QMenu *popup, QEvent *event)
{
    // True keeps the event from the menu. Only a press handed on to the toolbar does that; moves
    // and keys are watched and then passed on.
    switch (event->type()) {
    case QEvent::Move:
        if (popup == m_menu && m_menu->isVisible() && toolbarVisible())
            m_formatting.placeToolbarBeside(m_menu->geometry());
        break;
    case QEvent::MouseButtonPress: {
        // An open menu takes every press, and on X11 a press outside it only
        // closes it: Bold would need two clicks. A press on the toolbar
        // closes the menus and works the control under it.
        const QPoint global = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        // A press inside the menu stays the menu's, even where the toolbar lies under the same
        // point. With the toolbar hidden, or the press outside both, the menu also handles it as
        // usual.
        if (!toolbarVisible() || popup->rect().contains(popup->mapFromGlobal(global))
            || !m_formatting.toolbar()->frameGeometry().contains(global))
            break;
        // The menus close first because an open popup holds the pointer; the control is worked
        // only after that.
        closeMenus();
        m_formatting.pressToolbarAt(global);
        return true;
    }
    case QEvent::KeyPress:
        // Escape in the menu itself (not in one of its submenus) ends the
        // formatting: menu and toolbar close together.
        if (popup == m_menu && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
            hideToolbar();
        // The key still goes to the menu, which closes itself on Escape.
        break;
    default:
        break;
    }
    return false;
}

// Closes the menus but leaves the toolbar open, as pressToolbarAt() needs it right after. Open
// submenus are hidden before the menu they belong to.
void TNoteMenu::closeMenus()
{
    for (QMenu *submenu : m_menu->findChildren<QMenu *>()) {
        if (submenu->isVisible())
            submenu->hide();
    }
    m_menu->hide();
}

// Needs m_frame; the caller asks only after the watched object has proved to be the frame. Where
// the frame reports no piece, the empty optional equals neither value and the answer is false.
bool TNoteMenu::isTitleAt(const QPointF &pos) const
{
    const std::optional<TNoteFrameSurface::Piece> piece = m_frame->pieceAt(pos.toPoint());
    return piece == TNoteFrameSurface::Top || piece == TNoteFrameSurface::TopLeft;
}

bool TNoteMenu::eventFilter(QObject *watched, QEvent *event)
{
    TNoteEditor *editor = m_note.noteEditor();
    if (auto *popup = qobject_cast<QMenu *>(watched);
        popup && m_menu && (popup == m_menu || m_menu->isAncestorOf(popup))) {
        return menuEvent(popup, event);
    }
    switch (event->type()) {
    case QEvent::ContextMenu:
        // The viewport gets the event from the mouse, the editor from the keyboard's menu key.
        // Returning true keeps QTextEdit from opening its own standard menu as well.
        if (watched == editor || watched == editor->viewport()) {
            popUp(static_cast<QContextMenuEvent *>(event)->globalPos());
            return true;
        }
        break;
    case QEvent::MouseButtonPress: {
        const auto *press = static_cast<QMouseEvent *>(event);
        if (watched == editor->viewport()) {
            // The press is not swallowed, so the caret still moves to the clicked place. Other
            // buttons leave the toolbar alone.
            if (press->button() == Qt::LeftButton)
                hideToolbar();
        } else if (watched == m_frame && toolbarVisible() && isTitleAt(press->position())) {
            // A press on the title bar while the toolbar shows only hides it.
            hideToolbar();
            return true;
        }
        break;
    }
    case QEvent::KeyPress:
        if (watched == editor) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Escape is swallowed only while there is a toolbar to hide; otherwise it goes on to
            // the editor.
            if (key == Qt::Key_Escape && toolbarVisible()) {
                hideToolbar();
                return true;
            }
            // A key that ends a word hides the toolbar and is still typed.
            if (FormatRules::isWordDelimiterKey(key))
                hideToolbar();
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
