#include "uNoteMenu.h"

#include "uColourThemes.h"
#include "uData.h"
#include "uFormatToolbar.h"
#include "uImageList.h"
#include "uLanguage.h"
#include "uNoteContext.h"
#include "uNoteEditor.h"
#include "uSkinsAndGroupsData.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QShortcut>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {
QIcon iconOf(const QImage &image)
{
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

QString menuText(const QString &key, const QString &english)
{
    return LangText(QStringLiteral("menus"), key, english);
}
} // namespace

TNoteMenu::TNoteMenu(INoteFeatureHost &note, TNoteContext &context)
    : QObject(note.noteWindow()), m_note(note), m_ctx(context)
{
    TNoteEditor *editor = m_note.noteEditor();
    editor->installEventFilter(this);
    editor->viewport()->installEventFilter(this);
    for (const char *title : { "imgTop", "imgTopLeft" }) {
        if (QWidget *w = m_note.noteWindow()->findChild<QWidget *>(QLatin1String(title)))
            w->installEventFilter(this);
    }
    createShortcuts();
    TFormatToolbar::warmFontList();
}

TNoteMenu::~TNoteMenu() = default;

void TNoteMenu::createShortcuts()
{
    QWidget *window = m_note.noteWindow();
    const auto key = [window](QKeyCombination keys, auto &&run) {
        auto *shortcut =
                new QShortcut(QKeySequence(keys), window, std::forward<decltype(run)>(run));
        shortcut->setContext(Qt::WindowShortcut);
    };
    // The formatting keys click the toolbar's buttons. While the toolbar is
    // hidden the user cannot see what its buttons hold, so they are first
    // loaded from the caret: Ctrl+B on plain text makes it bold, whatever
    // the toolbar showed when it was last open. A locked note's text is
    // hidden and stays as it is: the keys do nothing there.
    const auto click = [this](void (TNoteMenu::*button)()) {
        return [this, button] {
            if (m_note.isLocked())
                return;
            if (!toolbarVisible())
                loadFromCaret();
            (this->*button)();
        };
    };
    key(Qt::CTRL | Qt::Key_B, click(&TNoteMenu::clickBold));
    key(Qt::CTRL | Qt::Key_I, click(&TNoteMenu::clickItalic));
    key(Qt::CTRL | Qt::Key_L, click(&TNoteMenu::clickAlignLeft));
    key(Qt::CTRL | Qt::Key_R, click(&TNoteMenu::clickAlignRight));
    key(Qt::CTRL | Qt::Key_Up, click(&TNoteMenu::clickLarger));
    key(Qt::CTRL | Qt::Key_Down, click(&TNoteMenu::clickSmaller));
    key(Qt::CTRL | Qt::Key_A, [this] {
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
    if (!shortcut.isEmpty())
        text += QLatin1Char('\t') + shortcut;
    QAction *action = menu->addAction(icon, text);
    action->setObjectName(QLatin1String(name));
    return action;
}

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

void TNoteMenu::buildMenu()
{
    const TImageList &images = TImageList::shared();
    m_menu = new QMenu(m_note.noteWindow());
    m_menu->setObjectName(QStringLiteral("NotePopupMenu"));
    TNoteEditor *editor = m_note.noteEditor();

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

    m_groupMenu = m_menu->addMenu(menuText(QStringLiteral("MNU_GROUP"), QStringLiteral("Group")));
    m_groupMenu->setObjectName(QStringLiteral("mnuGroup"));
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
    connect(addAction(m_menu, "mnuHideThisGroup", QStringLiteral("MNU_HIDETHISGROUPNOTES"),
                      QStringLiteral("Hide This Group"), iconOf(m_hideGroupPicture)),
            &QAction::triggered, this, &TNoteMenu::hideThisGroupRequested);
    connect(addAction(m_menu, "mnuHideOtherNotes", QStringLiteral("MNU_HIDEOTHERNOTES"),
                      QStringLiteral("Hide Other Notes")),
            &QAction::triggered, this, &TNoteMenu::hideOtherRequested);

    // Every command of the menu, in a submenu too, first hides the toolbar.
    connect(m_menu, &QMenu::triggered, this, [this] { hideToolbar(); });
    connect(m_menu, &QMenu::aboutToShow, this, &TNoteMenu::menuShown);
    // The window system may still move the menu after it is shown (away
    // from a screen edge); the toolbar follows it. The menus also hold the
    // pointer and the keyboard while open: a press on the toolbar and
    // Escape reach them first.
    m_menu->installEventFilter(this);
    for (QMenu *submenu : m_menu->findChildren<QMenu *>())
        submenu->installEventFilter(this);
}

QAction *TNoteMenu::action(const char *name) const
{
    return m_menu ? m_menu->findChild<QAction *>(QLatin1String(name)) : nullptr;
}

void TNoteMenu::popUp(const QPoint &global)
{
    emit opening();
    QMenu *popup = menu();
    applyTheme();

    TNoteEditor *editor = m_note.noteEditor();
    const QTextCursor caret = editor->textCursor();
    const int groups = int(m_ctx.skins.groups().activeGroupsInOrder().size());
    const FormatRules::TMenuItems items =
            FormatRules::menuItems(caret.hasSelection(), editor->canPaste(), groups);
    action("mnuCut")->setEnabled(items.cut);
    action("mnuCopy")->setEnabled(items.copy);
    action("mnuPaste")->setEnabled(items.paste);
    action("mnuHideThisGroup")->setVisible(items.hideThisGroup);
    for (const auto &[item, command] : std::as_const(m_commands))
        item->setEnabled(m_note.noteCommandAvailable(command));

    loadFromCaret();
    popup->popup(global);
}

void TNoteMenu::loadFromCaret()
{
    TNoteEditor *editor = m_note.noteEditor();
    m_format = FormatRules::stateAtCaret(
            editor->currentCharFormat(), editor->textCursor().blockFormat(),
            editor->document()->defaultFont(), editor->palette().color(QPalette::Text));
    syncToolbar();
}

void TNoteMenu::menuShown()
{
    UpdateNoteGroupsButtons();
    // Placed once the menu has its final place on the screen.
    QMetaObject::invokeMethod(this, &TNoteMenu::NoteShowToolbar, Qt::QueuedConnection);
}

void TNoteMenu::UpdateNoteGroupsButtons()
{
    for (QAction *old : m_groupMenu->actions()) {
        m_groupMenu->removeAction(old);
        old->deleteLater();
    }
    const QList<TActiveGroup> groups = m_ctx.skins.groups().activeGroupsInOrder();
    for (int i = 0; i < groups.size(); ++i) {
        const TActiveGroup &group = groups[i];
        QAction *item = m_groupMenu->addAction(iconOf(m_ctx.skins.smallImage(group.ImgIdx1)),
                                               group.CustomName);
        item->setObjectName(QStringLiteral("dxBarNoteGroupMenuButton%1").arg(i));
        item->setData(group.ID);
        // The note's own group carries the check mark.
        item->setCheckable(true);
        item->setChecked(group.ID == m_note.noteGroupId());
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
    const int theme = ChooseColourTheme(m_ctx.data.GeneralSettings,
                                        m_ctx.data.ui().CurrentNoteGroup, QString());
    if (theme == m_appliedTheme)
        return;
    m_appliedTheme = theme;
    const QString skins = m_ctx.data.FilesAndPaths.SkinsFolder;
    ApplyColourThemeIndex(menu(), theme, skins);
    if (m_toolbar)
        ApplyColourThemeIndex(m_toolbar, theme, skins);
    if (m_palette)
        ApplyColourThemeIndex(m_palette, theme, skins);
}

// --- The toolbar ----------------------------------------------------------------

TFormatToolbar *TNoteMenu::toolbar()
{
    if (m_toolbar)
        return m_toolbar;
    m_toolbar = new TFormatToolbar(m_note.noteWindow());
    if (m_appliedTheme >= 0)
        ApplyColourThemeIndex(m_toolbar, m_appliedTheme, m_ctx.data.FilesAndPaths.SkinsFolder);
    TFormatToolbar *bar = m_toolbar;
    connect(bar, &TFormatToolbar::used, this, [this] {
        if (m_palette)
            m_palette->hide();
    });
    connect(bar, &TFormatToolbar::fontChosen, this, [this](const QString &family) {
        m_format.fontName = family;
        applyText(FormatRules::TTextChange::FontName);
    });
    connect(bar, &TFormatToolbar::sizeChosen, this, [this](const QString &size) {
        m_format.fontSize = size.trimmed();
        applyText(FormatRules::TTextChange::FontSize);
    });
    connect(bar, &TFormatToolbar::smallerClicked, this, &TNoteMenu::clickSmaller);
    connect(bar, &TFormatToolbar::largerClicked, this, &TNoteMenu::clickLarger);
    connect(bar, &TFormatToolbar::boldClicked, this, [this](bool pressed) {
        m_format.bold = pressed;
        applyText(FormatRules::TTextChange::Bold);
    });
    connect(bar, &TFormatToolbar::italicClicked, this, [this](bool pressed) {
        m_format.italic = pressed;
        applyText(FormatRules::TTextChange::Italic);
    });
    connect(bar, &TFormatToolbar::alignLeftClicked, this, [this](bool pressed) {
        m_format.alignLeft = pressed;
        m_format.alignRight = false;
        applyAlignment();
    });
    connect(bar, &TFormatToolbar::alignRightClicked, this, [this](bool pressed) {
        m_format.alignRight = pressed;
        m_format.alignLeft = false;
        applyAlignment();
    });
    connect(bar, &TFormatToolbar::colourClicked, this, [this] {
        applyText(FormatRules::TTextChange::Colour);
        hideToolbar();
    });
    connect(bar, &TFormatToolbar::colourDropDown, this, &TNoteMenu::openPalette);
    return m_toolbar;
}

bool TNoteMenu::toolbarVisible() const
{
    return m_toolbar && m_toolbar->isVisible();
}

void TNoteMenu::syncToolbar()
{
    if (m_toolbar)
        m_toolbar->showState(m_format);
}

void TNoteMenu::NoteShowToolbar()
{
    if (!m_menu || !m_menu->isVisible())
        return;
    TFormatToolbar *bar = toolbar();
    bar->showState(m_format);
    bar->adjustSize();
    placeToolbar();
    bar->show();
    bar->raise();
}

void TNoteMenu::placeToolbar()
{
    QList<QRect> screens;
    for (QScreen *screen : QGuiApplication::screens())
        screens << screen->geometry();
    QScreen *primary = QGuiApplication::primaryScreen();
    const QRect primaryRect = primary ? primary->geometry() : QRect(0, 0, 1024, 768);
    const QRect desktop = primary ? primary->virtualGeometry() : primaryRect;
    const int width = FormatRules::screenWidthFor(screens, primaryRect, desktop);
    QRect titleButtons;
    QWidget *window = m_note.noteWindow();
    for (const char *name : { "imgClose", "imgPin", "imgPinDown", "imgLock", "imgReminder" }) {
        const QWidget *icon = window->findChild<QWidget *>(QLatin1String(name));
        if (icon && icon->isVisible())
            titleButtons |= QRect(icon->mapToGlobal(QPoint(0, 0)), icon->size());
    }
    m_toolbar->move(FormatRules::toolbarPosition(m_menu->geometry(), m_toolbar->size(), width,
                                                 titleButtons));
}

void TNoteMenu::hideToolbar()
{
    if (m_palette)
        m_palette->hide();
    if (m_toolbar)
        m_toolbar->hide();
}

void TNoteMenu::groupApplied(const QString &fontName, int fontSize, const QColor &colour,
                             const QImage &hideGroupPicture)
{
    m_format.fontName = fontName;
    if (fontSize > 0)
        m_format.fontSize = QString::number(fontSize);
    m_format.colourGlyph = FormatRules::colourGlyph(colour);
    m_hideGroupPicture = hideGroupPicture;
    if (QAction *hideGroup = action("mnuHideThisGroup"))
        hideGroup->setIcon(iconOf(hideGroupPicture));
    syncToolbar();
}

void TNoteMenu::applyText(FormatRules::TTextChange change)
{
    if (m_note.isLocked())
        return;
    if (const std::optional<QTextCharFormat> format = FormatRules::textChange(change, m_format))
        m_note.mergeTypingFormat(*format);
}

void TNoteMenu::applyAlignment()
{
    syncToolbar();
    if (m_note.isLocked())
        return;
    if (const std::optional<QTextBlockFormat> format = FormatRules::alignmentChange(m_format)) {
        QTextCursor cursor = m_note.noteSelection();
        cursor.mergeBlockFormat(*format);
    }
}

void TNoteMenu::clickBold()
{
    if (m_palette)
        m_palette->hide();
    m_format.bold = !m_format.bold;
    syncToolbar();
    applyText(FormatRules::TTextChange::Bold);
}

void TNoteMenu::clickItalic()
{
    if (m_palette)
        m_palette->hide();
    m_format.italic = !m_format.italic;
    syncToolbar();
    applyText(FormatRules::TTextChange::Italic);
}

void TNoteMenu::clickAlignLeft()
{
    if (m_palette)
        m_palette->hide();
    m_format.alignLeft = !m_format.alignLeft;
    m_format.alignRight = false;
    applyAlignment();
}

void TNoteMenu::clickAlignRight()
{
    if (m_palette)
        m_palette->hide();
    m_format.alignRight = !m_format.alignRight;
    m_format.alignLeft = false;
    applyAlignment();
}

void TNoteMenu::stepSize(int (*step)(int))
{
    if (m_palette)
        m_palette->hide();
    // The size box's value is what steps, also a size typed into it without
    // Enter: typed 13, A+ applies 13 (a size off the list does not step).
    if (toolbarVisible()) {
        const QString typed = m_toolbar->sizeCombo()->currentText().trimmed();
        if (!typed.isEmpty())
            m_format.fontSize = typed;
    }
    bool ok = false;
    const int size = m_format.fontSize.trimmed().toInt(&ok);
    if (ok)
        m_format.fontSize = QString::number(step(size));
    syncToolbar();
    applyText(FormatRules::TTextChange::FontSize);
}

void TNoteMenu::clickLarger()
{
    stepSize(FormatRules::largerFontSize);
}

void TNoteMenu::clickSmaller()
{
    stepSize(FormatRules::smallerFontSize);
}

// --- The palette ----------------------------------------------------------------

TColourPalette *TNoteMenu::palette()
{
    if (m_palette)
        return m_palette;
    m_palette = new TColourPalette(m_note.noteWindow());
    if (m_colourDialog)
        m_palette->setColourDialog(m_colourDialog);
    if (m_appliedTheme >= 0)
        ApplyColourThemeIndex(m_palette, m_appliedTheme, m_ctx.data.FilesAndPaths.SkinsFolder);
    connect(m_palette, &TColourPalette::colourChosen, this, &TNoteMenu::applyColour);
    connect(m_palette, &TColourPalette::cancelled, this, [this] {
        hideToolbar();
        m_note.noteWindow()->activateWindow();
    });
    return m_palette;
}

void TNoteMenu::setColourDialog(TColourPalette::ColourDialog dialog)
{
    m_colourDialog = std::move(dialog);
    if (m_palette)
        m_palette->setColourDialog(m_colourDialog);
}

void TNoteMenu::openPalette(const QPoint &pointer)
{
    TColourPalette *colours = palette();
    colours->hide();
    // The colour button shows the swatch it matches.
    const int swatch = FormatRules::swatchOf(m_format.colour());
    if (swatch >= 0) {
        m_format.colourGlyph = FormatRules::colourGlyph(
                QColor::fromRgb(FormatRules::paletteColours()[size_t(swatch)]));
        syncToolbar();
    }
    colours->popUp(pointer + QPoint(-25, 8), m_format.colour());
}

void TNoteMenu::applyColour(const QColor &colour)
{
    m_format.colourGlyph = FormatRules::colourGlyph(colour);
    syncToolbar();
    applyText(FormatRules::TTextChange::Colour);
    hideToolbar();
    // The palette had the keyboard; typing goes on in the note.
    m_note.noteWindow()->activateWindow();
}

// --- What the note's text and title tell ---------------------------------------

bool TNoteMenu::menuEvent(QMenu *popup, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
        if (popup == m_menu && m_menu->isVisible() && toolbarVisible())
            placeToolbar();
        break;
    case QEvent::MouseButtonPress: {
        // An open menu takes every press, and on X11 a press outside it only
        // closes it: Bold would need two clicks. A press on the toolbar
        // closes the menus and works the control under it.
        const QPoint global = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        if (!toolbarVisible() || popup->rect().contains(popup->mapFromGlobal(global))
            || !m_toolbar->frameGeometry().contains(global))
            break;
        closeMenus();
        m_toolbar->pressAt(global);
        return true;
    }
    case QEvent::KeyPress:
        // Escape in the menu itself (not in one of its submenus) ends the
        // formatting: menu and toolbar close together.
        if (popup == m_menu && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
            hideToolbar();
        break;
    default:
        break;
    }
    return false;
}

void TNoteMenu::closeMenus()
{
    for (QMenu *submenu : m_menu->findChildren<QMenu *>()) {
        if (submenu->isVisible())
            submenu->hide();
    }
    m_menu->hide();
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
        if (watched == editor || watched == editor->viewport()) {
            popUp(static_cast<QContextMenuEvent *>(event)->globalPos());
            return true;
        }
        break;
    case QEvent::MouseButtonPress: {
        const auto *press = static_cast<QMouseEvent *>(event);
        if (watched == editor->viewport()) {
            if (press->button() == Qt::LeftButton)
                hideToolbar();
        } else if (watched != editor && toolbarVisible()) {
            // A press on the title bar while the toolbar shows only hides it.
            hideToolbar();
            return true;
        }
        break;
    }
    case QEvent::KeyPress:
        if (watched == editor) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Escape && toolbarVisible()) {
                hideToolbar();
                return true;
            }
            if (FormatRules::isWordDelimiterKey(key))
                hideToolbar();
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
