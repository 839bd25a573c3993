/*
 * Builds the small panel of group icons, note buttons and Options menu, and passes what the user
 * does there to the host, the settings and the menu signals. RebuildGroupIcons loads the groups
 * and picks the current one. After that, selectGroup moves the choice and showPage lays out the
 * icons of one page. m_selected, a position in m_groups and m_icons alike, and m_newNoteGroup, the
 * ID found there, change together. Work that needs the store or the host's note count is put off
 * while the panel is hidden; showEvent catches up on it. Losing activation or pressing Esc closes
 * the panel, and hideEvent then tells the host.
 */
#include "panel/fTrayMenu.h"

#include "appearance/uColourThemes.h"
#include "appearance/uSkinImages.h"
#include "appearance/uSkinsAndGroupsData.h"
#include "files/uSettings.h"
#include "files/uSettings.h"
#include "i18n/uLanguage.h"
#include "panel/uPanelHost.h"
#include "panel/uPanelLabel.h"
#include "panel/uPanelPictures.h"
#include "panel/uSelectionMark.h"
#include "platform/uPrompt.h"
#include "store/uNoteRecords.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QShowEvent>
#include <QToolButton>
#include <QUrl>

#include <algorithm>

namespace {

// Where the controls sit on the 267 x 174 panel.
constexpr QRect GroupInfoRect(14, 19, 188, 16);
// The Options label starts at x = 207 and may reach x = 259, so a caption wider than 52 pixels has
// to be moved left. ApplyTexts does that.
constexpr QPoint OptionsAt(207, 19);
constexpr int OptionsRightLimit = 259;
constexpr QRect CloseRect(249, 2, 16, 16);
// The switch sits right of the eighth icon slot (which ends at 249), so a
// full page of icons never covers it.
constexpr QRect PageSwitchRect(250, 43, 15, 28);
constexpr int IconTop = 46;
constexpr int IconLeft = 15;
// Slot n starts at x = 15 + 30 * n, so the eighth slot (n = 7) starts at 225 and, being 24 wide,
// ends at 249.
constexpr int IconPitch = 30;
constexpr int IconSize = 24;
constexpr QRect NewNoteRect(14, 83, 87, 70);
constexpr QRect ShowNotesRect(107, 83, 109, 32);
constexpr QRect HideNotesRect(107, 121, 109, 32);
constexpr QRect ShowAllRect(222, 83, 32, 32);
constexpr QRect HideAllRect(222, 121, 32, 32);

const QColor Grey(0x80, 0x80, 0x80);
const QColor Silver(0xC0, 0xC0, 0xC0);
const QColor PanelBackground(0xEF, 0xEF, 0xEF);

// Looks a caption up in the active language by section and key. The English default is read as
// UTF-8, the section and key as Latin-1, so those two must stay plain ASCII.
QString text(const char *section, const char *key, const char *englishDefault)
{
    return LangText(QLatin1String(section), QLatin1String(key), QString::fromUtf8(englishDefault));
}

// Changes one role in a copy of the widget's palette, so its other colours stay. The colour is set
// for the active, inactive and disabled states alike.
void setTextColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

// The parent owns the button. Its size is fixed here, so a longer translation does not widen it;
// captions come from ApplyTexts and skin icons from loadButtonGlyphs.
QToolButton *makeButton(QWidget *parent, const char *name, const QRect &geometry,
                        Qt::ToolButtonStyle style, int iconSize)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    button->setToolButtonStyle(style);
    button->setIconSize(QSize(iconSize, iconSize));
    // Glow buttons never take the keyboard focus: Esc must reach the panel
    // and no focus frame should sit on a picture button.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

// The order of the calls in the body matters: ApplyTexts writes to the labels and menu actions,
// and RebuildGroupIcons uses BackPanel, the selection mark and the buttons, so all of them must
// exist first. Most arguments are kept as references and must outlive the panel; records is needed
// here just for its signal. Starting with NoneApplied makes the first showing apply the colour
// theme.
TfrmTrayMenu::TfrmTrayMenu(TSettingsService &settings, TColourThemeSource colourThemes,
                           const TRunState &run, TSkinsAndGroupsData &skins, TNoteRecords &records,
                           IPanelHost &host, IPrompt &prompt, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_settings(settings)
    , m_colourThemes(colourThemes)
    , m_run(run)
    , m_skins(skins)
    , m_host(host)
    , m_prompt(prompt)
    , m_appliedTheme(ColourThemes::NoneApplied)
{
    setObjectName(QLatin1String(WindowName));
    setFixedSize(PanelWidth, PanelHeight);
    setFocusPolicy(Qt::StrongFocus);
    QPalette background = palette();
    background.setColor(QPalette::Window, PanelBackground);
    setPalette(background);
    setFont(ThemeFont());

    createControls();
    createMenu();
    ApplyTexts();
    RebuildGroupIcons();

    connect(&records, &TNoteRecords::groupCountsChanged, this, &TfrmTrayMenu::groupCountsChanged);
}

// The controls and the menu have the panel or BackPanel as their parent, so Qt deletes them with
// it.
TfrmTrayMenu::~TfrmTrayMenu() = default;

// Creates the controls without their translated texts and without group icons, which can both be
// renewed later while these controls stay.
void TfrmTrayMenu::createControls()
{
    BackPanel = new QFrame(this);
    BackPanel->setObjectName(QStringLiteral("BackPanel"));
    BackPanel->setProperty(ColourThemes::PanelProperty, QLatin1String(ColourThemes::GradientPanel));
    BackPanel->setGeometry(0, 0, PanelWidth, PanelHeight);

    imgControlPanel = new QLabel(BackPanel);
    imgControlPanel->setObjectName(QLatin1String(ColourThemes::BackgroundPictureName));
    imgControlPanel->setGeometry(0, 0, PanelWidth, PanelHeight);
    // The picture is stretched to the size of the panel, whatever its own size.
    imgControlPanel->setScaledContents(true);

    lblGroupInfo = new QLabel(BackPanel);
    lblGroupInfo->setObjectName(QStringLiteral("lblGroupInfo"));
    // Group names are the user's (or a restored backup's): never rich text.
    lblGroupInfo->setTextFormat(Qt::PlainText);
    lblGroupInfo->setGeometry(GroupInfoRect);
    QFont infoFont(InstalledFontFamily(
            { QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"), ThemeFontFamily() }));
    infoFont.setPointSize(8);
    lblGroupInfo->setFont(infoFont);
    setTextColour(lblGroupInfo, Grey);
    lblGroupInfo->setText(QStringLiteral("none"));

    lblOptions = new TPanelLabel(BackPanel);
    lblOptions->setObjectName(QStringLiteral("lblOptions"));
    QFont optionsFont = ThemeFont();
    optionsFont.setBold(true);
    optionsFont.setUnderline(true);
    lblOptions->setFont(optionsFont);
    setTextColour(lblOptions, Grey);
    // The menu opens with its corner at the label's lower left. popup() returns at once, so the
    // click handler does not wait for a choice.
    connect(lblOptions, &TPanelLabel::clicked, this,
            [this] { popMenu->popup(lblOptions->mapToGlobal(QPoint(0, lblOptions->height()))); });

    m_selectionMark = new TSelectionMark(IconSize, BackPanel);
    m_selectionMark->setObjectName(QStringLiteral("imgSelectionMark"));
    m_selectionMark->hide();

    imgClose = new TPanelLabel(BackPanel);
    imgClose->setObjectName(QStringLiteral("imgClose"));
    imgClose->setGeometry(CloseRect);
    // The pixel ratio is read again at each change of picture, so the picture fits the screen the
    // panel is on at that moment.
    imgClose->setPixmap(PanelPictures::close(devicePixelRatioF()));
    connect(imgClose, &TPanelLabel::entered, this,
            [this] { imgClose->setPixmap(PanelPictures::closeActive(devicePixelRatioF())); });
    connect(imgClose, &TPanelLabel::left, this,
            [this] { imgClose->setPixmap(PanelPictures::close(devicePixelRatioF())); });
    connect(imgClose, &TPanelLabel::clicked, this, &QWidget::close);

    lblScrollPage = new TPanelLabel(BackPanel);
    lblScrollPage->setObjectName(QStringLiteral("lblScrollPage"));
    lblScrollPage->setGeometry(PageSwitchRect);
    lblScrollPage->setAlignment(Qt::AlignCenter);
    QFont switchFont(InstalledFontFamily(
            { QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"), ThemeFontFamily() }));
    switchFont.setPointSize(16);
    lblScrollPage->setFont(switchFont);
    setTextColour(lblScrollPage, Silver);
    lblScrollPage->hide();
    connect(lblScrollPage, &TPanelLabel::entered, this,
            [this] { setTextColour(lblScrollPage, Grey); });
    connect(lblScrollPage, &TPanelLabel::left, this,
            [this] { setTextColour(lblScrollPage, Silver); });
    connect(lblScrollPage, &TPanelLabel::clicked, this, [this] {
        // Without a second page there is nowhere to switch to, so a click is ignored.
        if (m_pages.hasSwitch())
            showPage(m_pages.pageAfterSwitch());
    });

    // The buttons are children of the window, not of BackPanel. Made after it, they lie above it,
    // and because BackPanel starts at (0, 0) their rectangles use the same coordinates as the
    // icons.
    btnNewNote = makeButton(this, "btnNewNote", NewNoteRect, Qt::ToolButtonTextUnderIcon, 32);
    btnShowNotes =
            makeButton(this, "btnShowNotes", ShowNotesRect, Qt::ToolButtonTextBesideIcon, 16);
    btnHideNotes =
            makeButton(this, "btnHideNotes", HideNotesRect, Qt::ToolButtonTextBesideIcon, 16);
    btnShowAll = makeButton(this, "btnShowAll", ShowAllRect, Qt::ToolButtonIconOnly,
                            PanelPictures::AllNotesSize);
    btnHideAll = makeButton(this, "btnHideAll", HideAllRect, Qt::ToolButtonIconOnly,
                            PanelPictures::AllNotesSize);
    btnShowAll->setIcon(PanelPictures::showAllNotes());
    btnHideAll->setIcon(PanelPictures::hideAllNotes());

    // The handlers read m_newNoteGroup when clicked, so a change of group needs no new
    // connections.
    connect(btnNewNote, &QToolButton::clicked, this, [this] { m_host.NewNote(m_newNoteGroup); });
    connect(btnShowNotes, &QToolButton::clicked, this,
            [this] { m_host.ShowNotes(QString::number(m_newNoteGroup)); });
    // With the button as the caller only this group's notes close.
    connect(btnHideNotes, &QToolButton::clicked, this,
            [this] { m_host.HideNotes(QString::number(m_newNoteGroup), btnHideNotes); });
    // The word ALL takes the place of a group number in the calls for all notes.
    connect(btnShowAll, &QToolButton::clicked, this,
            [this] { m_host.ShowNotes(QStringLiteral("ALL")); });
    connect(btnHideAll, &QToolButton::clicked, this,
            [this] { m_host.HideNotes(QStringLiteral("ALL"), btnHideAll); });
}

// The actions are made with empty captions, which ApplyTexts fills in. A change of language
// therefore keeps the same actions and connections.
void TfrmTrayMenu::createMenu()
{
    popMenu = new QMenu(this);
    popMenu->setObjectName(QStringLiteral("popMenu"));
    mnuExit = popMenu->addAction(QString());
    mnuExit->setObjectName(QStringLiteral("mnuExit"));
    // Queued, so the question is asked after the menu has closed.
    connect(mnuExit, &QAction::triggered, this, &TfrmTrayMenu::confirmExit, Qt::QueuedConnection);
    popMenu->addSeparator();
    mnuAbout = popMenu->addAction(QString());
    mnuAbout->setObjectName(QStringLiteral("mnuAbout"));
    connect(mnuAbout, &QAction::triggered, this, &TfrmTrayMenu::aboutRequested);
    mnuHelp = popMenu->addAction(QString());
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    connect(mnuHelp, &QAction::triggered, this, &TfrmTrayMenu::openSupportPage);
    mnuQuickStart = popMenu->addAction(QString());
    mnuQuickStart->setObjectName(QStringLiteral("mnuQuickStart"));
    connect(mnuQuickStart, &QAction::triggered, this, &TfrmTrayMenu::quickStartRequested);
    popMenu->addSeparator();
    mnuSearchNotes = popMenu->addAction(QString());
    mnuSearchNotes->setObjectName(QStringLiteral("mnuSearchNotes"));
    // Stays disabled until aboutToShow has asked the host, just before the menu appears.
    mnuSearchNotes->setEnabled(false);
    connect(mnuSearchNotes, &QAction::triggered, this, &TfrmTrayMenu::searchRequested);
    mnuRecycleBin = popMenu->addAction(QString());
    mnuRecycleBin->setObjectName(QStringLiteral("mnuRecycleBin"));
    connect(mnuRecycleBin, &QAction::triggered, this, &TfrmTrayMenu::recycleBinRequested);
    mnuProgramSettings = popMenu->addAction(QString());
    mnuProgramSettings->setObjectName(QStringLiteral("mnuProgramSettings"));
    connect(mnuProgramSettings, &QAction::triggered, this, &TfrmTrayMenu::settingsRequested);
    // Commands of this program beyond the standard ones come last, so the
    // standard items keep their places.
    mnuImportNotes = popMenu->addAction(QString());
    mnuImportNotes->setObjectName(QStringLiteral("mnuImportNotes"));
    // Queued: the folder dialog opens after the menu has closed.
    connect(mnuImportNotes, &QAction::triggered, this, &TfrmTrayMenu::importRequested,
            Qt::QueuedConnection);
    // There is nothing to search without notes, and no search without its
    // window; checked each time because both come and go while the panel
    // lives.
    connect(popMenu, &QMenu::aboutToShow, this, [this] {
        mnuSearchNotes->setEnabled(m_host.searchAvailable() && m_host.noteCount() > 0);
    });
}

// Can be called again at any time after createMenu. The group line is left alone, as it holds the
// user's own group name and a count.
void TfrmTrayMenu::ApplyTexts()
{
    lblOptions->setText(text("labels", "LBL_TRAY_OPTIONS", "Options"));
    // The label must take its new size before it is moved, because the position depends on its
    // width. A width of 40 gives min(207, 219) = 207, the usual place; a width of 70 gives
    // min(207, 189) = 189, so that the text still ends at 259.
    lblOptions->adjustSize();
    lblOptions->move(std::min(OptionsAt.x(), OptionsRightLimit - lblOptions->width()),
                     OptionsAt.y());

    btnNewNote->setText(text("buttons", "BTN_TRAY_CREATENEWNOTE", "New Note"));
    btnShowNotes->setText(text("buttons", "BTN_TRAY_SHOWNOTES", "Show"));
    btnHideNotes->setText(text("buttons", "BTN_TRAY_HIDENOTES", "Hide"));
    imgClose->setToolTip(text("menus", "MNU_HIDECONTROLPANEL", "Hide Control Panel"));
    btnShowAll->setToolTip(text("menus", "MNU_SHOWALLNOTES", "Show All Notes"));
    btnHideAll->setToolTip(text("menus", "MNU_HIDEALLNOTES", "Hide All Notes"));

    // Menu captions use "&&" for a single "&", as QAction does too.
    mnuExit->setText(text("menus", "MNU_EXITPROGRAM", "Exit QZ7 DudodiRedur"));
    mnuAbout->setText(text("menus", "MNU_ABOUT", "About"));
    mnuHelp->setText(text("menus", "MNU_HELP", "Help && Support"));
    mnuQuickStart->setText(text("menus", "MNU_QUICKSTART", "Quick Start Guide"));
    mnuSearchNotes->setText(text("menus", "MNU_SEARCHNOTES", "Search Notes"));
    mnuRecycleBin->setText(text("menus", "MNU_RECYCLEBIN", "Recycle Bin"));
    mnuProgramSettings->setText(text("menus", "MNU_PROGRAMSETTINGS", "Program Settings"));
    mnuImportNotes->setText(text("menus", "MNU_IMPORTNOTES", "Import notes..."));
}

// Replaces m_groups and m_icons together, since the handlers below find a group by the position
// they captured. The old icons are deleted at once, so this must not run from inside a signal of
// one of them.
void TfrmTrayMenu::RebuildGroupIcons()
{
    // The stored names and counts belong to the old list of groups.
    m_groupInfos.reset();
    qDeleteAll(m_icons);
    m_icons.clear();
    m_groups = m_skins.loadActiveGroups();

    for (int i = 0; i < m_groups.size(); ++i) {
        auto *icon = new TPanelLabel(BackPanel);
        icon->setObjectName(QStringLiteral("imgGroup%1").arg(i));
        icon->setFixedSize(IconSize, IconSize);
        icon->hide();
        // Hovering shows the bright picture and this group's details. Leaving brings back the
        // picture that suits the icon's state and the details of the current group.
        connect(icon, &TPanelLabel::entered, this, [this, icon, i] {
            icon->setPixmap(QPixmap::fromImage(m_groups[i].HoverPicture));
            showGroupInfo(i);
        });
        connect(icon, &TPanelLabel::left, this, [this, i] {
            showIconPicture(i);
            showGroupInfo(m_selected);
        });
        connect(icon, &TPanelLabel::clicked, this, [this, i] { selectGroup(i); });
        // The group is made current first, so the host's action finds it selected. Selecting it
        // twice is harmless to the settings, as selectGroup writes an ID just when it changes.
        connect(icon, &TPanelLabel::doubleClicked, this, [this, i] {
            selectGroup(i);
            m_host.trayDoubleClickAction();
        });
        m_icons.append(icon);
    }

    // The highest page number among the groups is the page count, and there is at least one page
    // even without groups. Groups on pages 1, 1 and 3 give three pages.
    int pages = 1;
    for (const TNoteGroupData &group : std::as_const(m_groups))
        pages = std::max<int>(pages, group.Page);
    m_pages.setPageCount(pages);

    const int saved = m_colourThemes.settings.NewNoteGroup;
    const auto found =
            std::find_if(m_groups.cbegin(), m_groups.cend(),
                         [saved](const TNoteGroupData &group) { return group.GroupID == saved; });
    // With group IDs 4, 7 and 9, a saved 7 gives position 1, while a saved 5 is not found and
    // gives position 0. An empty list gives -1.
    m_selected = m_groups.isEmpty()
            ? -1
            : (found == m_groups.cend() ? 0 : int(found - m_groups.cbegin()));
    // Without groups the ID becomes 0, but that is not written: the saved choice stays in the
    // settings and can be found again once there are groups.
    m_newNoteGroup = m_selected < 0 ? 0 : m_groups[m_selected].GroupID;
    if (m_selected >= 0 && m_newNoteGroup != saved) {
        // The saved group is gone: the first group takes its place, and is
        // what the next start finds.
        m_settings.write(TSettingsChanges().setNumber(TSetting::NewNoteGroup, m_newNoteGroup));
    }

    // This has to wait until m_selected is known, because it decides which icon gets the bright
    // picture.
    for (int i = 0; i < m_icons.size(); ++i)
        showIconPicture(i);

    const bool haveGroups = m_selected >= 0;
    btnNewNote->setEnabled(haveGroups);
    // While the panel is hidden the host is not asked for its note count, which also keeps the
    // constructor from calling it. The button may be enabled too early then, but showEvent sets it
    // again.
    btnShowNotes->setEnabled(haveGroups && (!isVisible() || m_host.noteCount() > 0));
    btnHideNotes->setEnabled(haveGroups);
    loadButtonGlyphs();
    // Opens the page that holds the current group. The page count must have been set before this.
    showPage(haveGroups ? m_groups[m_selected].Page : 1);
    if (isVisible())
        showGroupInfo(m_selected);
}

// Gives the icons of one page the slots from left to right and hides the others. The page is
// compared with m_pages.shownPage(), not with the argument, so m_pages has the last word on what
// is shown.
void TfrmTrayMenu::showPage(int page)
{
    m_pages.show(page);
    int slot = 0;
    for (int i = 0; i < m_icons.size(); ++i) {
        TPanelLabel *icon = m_icons[i];
        const bool onPage = m_groups[i].Page == m_pages.shownPage();
        icon->setEnabled(onPage);
        icon->setVisible(onPage);
        if (onPage) {
            // The slot advances just for icons on this page. With groups on pages 1, 2 and 1, page
            // 1 puts the first at x = 15 and the third at x = 45, leaving no gap.
            icon->move(IconLeft + IconPitch * slot++, IconTop);
            icon->raise();
        }
    }
    // Must follow the loop, because the mark takes its position from the icon's new one.
    placeSelectionMark();
    lblScrollPage->setVisible(m_pages.hasSwitch());
    lblScrollPage->setEnabled(m_pages.hasSwitch());
    lblScrollPage->setText(m_pages.switchText());
    lblScrollPage->raise();
}

// Hides the mark when there is no current group or when it is on another page. Otherwise the mark
// is shifted up and left by its margin, so that it frames the icon, and is stacked below it to
// leave the picture uncovered.
void TfrmTrayMenu::placeSelectionMark()
{
    const bool shown = m_selected >= 0 && m_groups[m_selected].Page == m_pages.shownPage();
    m_selectionMark->setVisible(shown);
    if (!shown)
        return;
    m_selectionMark->move(m_icons[m_selected]->pos()
                          - QPoint(TSelectionMark::Margin, TSelectionMark::Margin));
    m_selectionMark->stackUnder(m_icons[m_selected]);
}

// The index is not checked here; callers must pass a valid position.
void TfrmTrayMenu::showIconPicture(int index)
{
    // The current group keeps its bright picture, as if the mouse rested
    // on it; the others are shown faded until the mouse comes over them.
    const TNoteGroupData &group = m_groups[index];
    m_icons[index]->setPixmap(
            QPixmap::fromImage(index == m_selected ? group.HoverPicture : group.NormalPicture));
}

int TfrmTrayMenu::CurrentGroupImageIndex() const
{
    return m_selected >= 0 ? m_groups[m_selected].ImageIndex : -1;
}

// Makes the group at this position current and ignores a position outside the list. The page is
// not changed.
void TfrmTrayMenu::selectGroup(int index)
{
    if (index < 0 || index >= m_groups.size())
        return;
    const int previous = m_selected;
    // Must change before the pictures are redrawn: showIconPicture compares with m_selected, and
    // the previous icon would otherwise keep its bright picture.
    m_selected = index;
    if (previous >= 0)
        showIconPicture(previous);
    showIconPicture(index);
    placeSelectionMark();
    const int id = m_groups[index].GroupID;
    // Choosing the current group again loads no icons and writes no setting, but the host is still
    // told below.
    if (id != m_newNoteGroup) {
        m_newNoteGroup = id;
        loadButtonGlyphs();
        m_settings.write(TSettingsChanges().setNumber(TSetting::NewNoteGroup, id));
    }
    m_host.currentGroupChanged(id);
}

// Takes the pictures of the three note buttons from the current group's skin folder.
void TfrmTrayMenu::loadButtonGlyphs()
{
    const auto picture = [this](const char *file) {
        // The folder name becomes part of a file path, so anything but a plain name gives an empty
        // icon, as does having no group.
        if (m_selected < 0 || !SkinFiles::isPlainFolderName(m_groups[m_selected].SkinFolder))
            return QIcon();
        // skinsFolder() is joined to the name without a separator, so it has to end with one.
        return QIcon(m_skins.skinsFolder() + m_groups[m_selected].SkinFolder + u'/'
                     + QLatin1String(file));
    };
    btnNewNote->setIcon(picture(SkinFiles::NewNoteIcon));
    btnShowNotes->setIcon(picture(SkinFiles::ShowIcon));
    btnHideNotes->setIcon(picture(SkinFiles::HideIcon));
}

// Reads the details of all active groups at the first request and answers later ones from
// m_groupInfos, until a rebuild or a changed count drops it. An unknown ID gives no value.
std::optional<TGroupInfo> TfrmTrayMenu::groupInfo(int groupId)
{
    if (!m_groupInfos) {
        const QList<TGroupInfo> infos = m_skins.groups().activeGroupInfos();
        // A failed read is not remembered, so the next look tries again.
        if (infos.isEmpty())
            return std::nullopt;
        m_groupInfos.emplace();
        for (const TGroupInfo &info : infos)
            m_groupInfos->insert(info.ID, info);
    }
    const auto it = m_groupInfos->constFind(groupId);
    if (it == m_groupInfos->cend())
        return std::nullopt;
    return *it;
}

// Position -1, meaning no current group, clears the line, and so does a group whose details cannot
// be read.
void TfrmTrayMenu::showGroupInfo(int index)
{
    if (index < 0 || index >= m_groups.size()) {
        lblGroupInfo->clear();
        return;
    }
    const std::optional<TGroupInfo> info = groupInfo(m_groups[index].GroupID);
    if (!info) {
        lblGroupInfo->clear();
        return;
    }
    // A long group name is shortened, never the count after it.
    const QString count = QStringLiteral(" (%1)").arg(info->GroupMembersCount);
    const QFontMetrics metrics(lblGroupInfo->font());
    // The count is measured first and the name gets what is left. In the 188 pixel label, a count
    // 30 pixels wide leaves 158 for the name.
    const int room = lblGroupInfo->width() - metrics.horizontalAdvance(count);
    lblGroupInfo->setText(metrics.elidedText(m_groups[index].Caption, Qt::ElideRight, room)
                          + count);
}

// The details are dropped even while the panel is hidden, but read again just when it is visible;
// otherwise the next showing reads them.
void TfrmTrayMenu::groupCountsChanged()
{
    m_groupInfos.reset();
    if (isVisible())
        showGroupInfo(m_selected);
}

// Moved before it is shown, so it does not appear at its old place first. If it is already
// visible, show() brings no new showEvent and the panel is just moved, raised and activated.
void TfrmTrayMenu::popUpAt(const QPoint &topLeft)
{
    move(topLeft);
    show();
    raise();
    activateWindow();
}

void TfrmTrayMenu::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous event comes from the window system, for example when it restores a window.
    // That is not a new opening, so the host is not told.
    if (event->spontaneous())
        return;
    showGroupInfo(m_selected);
    const int programTheme = m_colourThemes.settings.ProgramColorTheme;
    // The theme is applied just when it differs from the last one applied, so most openings skip
    // that work. A theme changed while the panel is hidden takes effect here.
    if (programTheme != m_appliedTheme) {
        // A missing picture leaves the previous one; the colours still change.
        ApplyColourTheme(m_colourThemes, this, QLatin1String(WindowName));
        m_selectionMark->setTheme(ColourTheme(programTheme));
        m_appliedTheme = programTheme;
    }
    m_host.panelShown();
    // The number of notes may have changed while the panel was hidden, and RebuildGroupIcons does
    // not ask for it then.
    btnShowNotes->setEnabled(m_selected >= 0 && m_host.noteCount() > 0);
    // Returns to the resting picture, in case the panel was last closed with the mouse on the
    // close box.
    imgClose->setPixmap(PanelPictures::close(devicePixelRatioF()));
}

void TfrmTrayMenu::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // The counterpart of showEvent: hiding by the window system does not count as closing the
    // panel.
    if (!event->spontaneous())
        m_host.panelClosed();
}

// Qt sends this event both when the window gains activation and when it loses it, so the state is
// looked up. While the program is ending it is ignored, so a loss of activation then does not
// close the panel.
void TfrmTrayMenu::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || m_run.Closing)
        return;
    if (isActiveWindow())
        raise();
    else if (isVisible())
        close();
}

void TfrmTrayMenu::keyPressEvent(QKeyEvent *event)
{
    // Esc together with a modifier key is passed on like other keys.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TfrmTrayMenu::confirmExit()
{
    activateWindow();
    // Yes is the default: quitting loses nothing, every note is saved.
    if (m_prompt.question(this, text("captions", "CPT_CONFIRM", "Confirm"),
                          text("messages", "MSG_PROGRAMEXITCONFIRM",
                               "Are you sure you want to quit QZ7 DudodiRedur?"),
                          true))
        m_host.ExitProgram();
}

// A support page of nothing but blanks counts as none. fromUserInput adds a missing scheme and
// turns an absolute file path into a local address.
QUrl TfrmTrayMenu::helpAddress(const QString &supportPage, const QString &programFolder)
{
    const QString page = supportPage.trimmed();
    if (!page.isEmpty())
        return QUrl::fromUserInput(page);
    return QUrl::fromLocalFile(Paths::helpFile(programFolder));
}

// Tries the opener that was set, or the desktop's when there is none, and warns if it reports
// failure. A local page that does not exist goes straight to the warning.
void TfrmTrayMenu::openSupportPage()
{
    const QUrl address =
            helpAddress(m_colourThemes.settings.SupportPage, m_colourThemes.paths.ProgramFolder);
    // A help page that is not there would only get the browser's own error.
    const bool missing = address.isLocalFile() && !QFileInfo(address.toLocalFile()).isFile();
    if (!missing && (m_openUrl ? m_openUrl(address) : QDesktopServices::openUrl(address)))
        return;
    // A local page is shown as a plain path. Translations of the message must keep %1, or the
    // address will not appear in it.
    const QString shown = address.isLocalFile() ? address.toLocalFile() : address.toString();
    m_prompt.warning(
            this, text("captions", "CPT_WARNING", "Warning"),
            text("messages", "MSG_HELPNOTOPENED", "The help could not be opened: %1").arg(shown));
}
