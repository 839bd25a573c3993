#pragma once

#include "appearance/uNoteGroupData.h"
#include "core/uRunState.h"
#include "panel/uPanelPages.h"
#include "store/uColourThemeSource.h"
#include "store/uGroupsStore.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class IPanelHost;
class IPrompt;
class QAction;
class QFrame;
class QLabel;
class QMenu;
class QToolButton;
class TSettingsService;
class TNoteRecords;
class TPanelLabel;
class TSelectionMark;
class TSkinsAndGroupsData;

// The Control Panel: the small window that pops up beside the tray icon with
// the colour groups (one of them current), the buttons that create, show and
// hide notes, and the Options menu. It is made once and only shown and
// hidden afterwards.
//
// It is a frameless tool window, not a Qt::Popup: a popup would swallow the
// tray click that closes it. It closes itself instead when it loses
// activation, on Esc and by its close button.
class TfrmTrayMenu : public QWidget
{
    Q_OBJECT
public:
    static constexpr int PanelWidth = 267;
    static constexpr int PanelHeight = 174;
    static constexpr auto WindowName = "frmTrayMenu";

    // settings: where the panel's choices are written; colourThemes: the
    // settings, group and folders it reads; run: whether the program ends.
    TfrmTrayMenu(TSettingsService &settings, TColourThemeSource colourThemes, const TRunState &run,
                 TSkinsAndGroupsData &skins, TNoteRecords &records, IPanelHost &host,
                 IPrompt &prompt, QWidget *parent = nullptr);
    ~TfrmTrayMenu() override;

    // Shows the panel with its upper left corner at topLeft (the main form
    // computes it from the tray click), on top of other windows and active,
    // so that clicking anywhere else closes it.
    void popUpAt(const QPoint &topLeft);

    // Rebuilds the group icons from the active groups; the current group is
    // the one the settings name (the first when that group is gone).
    void RebuildGroupIcons();
    // Sets every text from the active language.
    void ApplyTexts();

    // The current group: its ID (0 when there are no groups), its position
    // in groups() (-1 when none) and its small icon for the tray.
    int currentGroup() const { return m_newNoteGroup; }
    int selectedIndex() const { return m_selected; }
    int CurrentGroupImageIndex() const;
    // The active groups in display order, as the panel shows them.
    const QList<TNoteGroupData> &groups() const { return m_groups; }

    int pageCount() const { return m_pages.pageCount(); }
    int shownPage() const { return m_pages.shownPage(); }
    void showPage(int page);

    // What Help & Support opens: the support page set when the program was
    // built, else the help page that ships with it (Paths::helpFile).
    static QUrl helpAddress(const QString &supportPage, const QString &programFolder);
    // Test seam: what opens an address on the desktop (QDesktopServices);
    // false when nothing could.
    void setUrlOpener(std::function<bool(const QUrl &)> opener) { m_openUrl = std::move(opener); }

    // The program colour theme last applied to the window, or
    // ColourThemes::NoneApplied before the first showing.
    int appliedTheme() const { return m_appliedTheme; }

signals:
    // The user chose Search Notes in the Options menu (offered only while
    // there are notes and a search window).
    void searchRequested();
    // The user chose Recycle Bin in the Options menu.
    void recycleBinRequested();
    // The user chose Program Settings in the Options menu.
    void settingsRequested();
    // The user chose About in the Options menu.
    void aboutRequested();
    // The user chose Quick Start Guide in the Options menu.
    void quickStartRequested();
    // The user chose Import notes in the Options menu.
    void importRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void createControls();
    void createMenu();
    void selectGroup(int index);
    void loadButtonGlyphs();
    void showGroupInfo(int index);
    std::optional<TGroupInfo> groupInfo(int groupId);
    void groupCountsChanged();
    void confirmExit();
    void openSupportPage();
    void placeSelectionMark();
    void showIconPicture(int index);

    TSettingsService &m_settings;
    TColourThemeSource m_colourThemes;
    const TRunState &m_run;
    TSkinsAndGroupsData &m_skins;
    IPanelHost &m_host;
    IPrompt &m_prompt;
    std::function<bool(const QUrl &)> m_openUrl; // empty: QDesktopServices

    QList<TNoteGroupData> m_groups;
    QList<TPanelLabel *> m_icons;
    int m_selected = -1;
    int m_newNoteGroup = 0;
    TPanelPages m_pages;
    int m_appliedTheme;
    // Name and member count of the active groups; read when first needed
    // and dropped whenever a member count changes.
    std::optional<QHash<int, TGroupInfo>> m_groupInfos;

    QFrame *BackPanel = nullptr;
    QLabel *imgControlPanel = nullptr;
    QLabel *lblGroupInfo = nullptr;
    TSelectionMark *m_selectionMark = nullptr;
    TPanelLabel *lblOptions = nullptr;
    TPanelLabel *imgClose = nullptr;
    TPanelLabel *lblScrollPage = nullptr;
    QToolButton *btnNewNote = nullptr;
    QToolButton *btnShowNotes = nullptr;
    QToolButton *btnHideNotes = nullptr;
    QToolButton *btnShowAll = nullptr;
    QToolButton *btnHideAll = nullptr;
    QMenu *popMenu = nullptr;
    QAction *mnuExit = nullptr;
    QAction *mnuAbout = nullptr;
    QAction *mnuHelp = nullptr;
    QAction *mnuQuickStart = nullptr;
    QAction *mnuSearchNotes = nullptr;
    QAction *mnuRecycleBin = nullptr;
    QAction *mnuImportNotes = nullptr;
    QAction *mnuProgramSettings = nullptr;
};
