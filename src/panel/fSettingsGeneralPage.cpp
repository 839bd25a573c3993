/*
 * Builds the page for start-up, deletion, tray and theme options and copies its values to and from
 * TProgramSettingsValues. Both lists are created with empty items whose number is fixed at
 * construction; applyTexts then names them by row, so it must run before the page is shown and may
 * run again later. Rules that react to the user hang on clicked and activated, which Qt does not
 * send for changes made by code, so load shows the stored values without setting them off.
 * Everything but the theme signal waits until store is called.
 */
#include "panel/fSettingsGeneralPage.h"

#include "appearance/uColourThemes.h"
#include "panel/uProgramSettingsModel.h"
#include "panel/uSettingsPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

using SettingsPage::label;
using SettingsPage::text;

TSettingsGeneralPage::TSettingsGeneralPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tabGeneral"));
    auto *l = new QVBoxLayout(this);
    // Creates a box and appends it to the page's layout at once, so the order of the calls is the
    // order on the screen. That is why appearance_chkMatchColor is made only after the form has
    // been added.
    auto check = [this, l](const char *name) {
        auto *c = new QCheckBox(this);
        c->setObjectName(QLatin1String(name));
        l->addWidget(c);
        return c;
    };
    general_chkAutoRun = check("general_chkAutoRun");
    general_chkDeleteOnClose = check("general_chkDeleteOnClose");
    general_chkConfirmDelete = check("general_chkConfirmDelete");
    general_chkHideOthers = check("general_chkHideOthers");
    general_chkBeepSound = check("general_chkBeepSound");
    // Deleting on close without being asked loses notes too easily.
    connect(general_chkDeleteOnClose, &QCheckBox::clicked, this, [this](bool checked) {
        if (checked)
            general_chkConfirmDelete->setChecked(true);
    });

    auto *form = new QFormLayout;
    general_TrayIconDblClickAction = new QComboBox(this);
    general_TrayIconDblClickAction->setObjectName(QStringLiteral("general_TrayIconDblClickAction"));
    // The item data counts from 1, while load and store use the row: the first action is row 0
    // with data 1.
    for (int action = 1; action <= TProgramSettingsModel::TrayActionCount; ++action)
        general_TrayIconDblClickAction->addItem(QString(), action);
    m_lblDblClickAction = label(QStringLiteral("lblDblClickAction"), this);
    form->addRow(m_lblDblClickAction, general_TrayIconDblClickAction);
    appearance_ProgramColorTheme = new QComboBox(this);
    appearance_ProgramColorTheme->setObjectName(QStringLiteral("appearance_ProgramColorTheme"));
    appearance_ProgramColorTheme->setMaxVisibleItems(10);
    // Placeholders, one for each theme, so that load can select a row before the names are set.
    for (int i = 0; i < ColourThemes::Count; ++i)
        appearance_ProgramColorTheme->addItem(QString());
    m_lblProgramTheme = label(QStringLiteral("lblProgramTheme"), this);
    form->addRow(m_lblProgramTheme, appearance_ProgramColorTheme);
    l->addSpacing(8);
    l->addLayout(form);
    // Passes the signal straight on with the chosen row. activated is sent even when the user
    // picks the current theme again, so a receiver may get the same index twice.
    connect(appearance_ProgramColorTheme, &QComboBox::activated, this,
            &TSettingsGeneralPage::themePicked);
    appearance_chkMatchColor = check("appearance_chkMatchColor");
    l->addStretch(1);
}

void TSettingsGeneralPage::applyTexts()
{
    general_chkAutoRun->setText(
            text("labels", "LBL_AUTORUN", "Run QZ7 DudodiRedur when you log in"));
    general_chkDeleteOnClose->setText(text("labels", "LBL_DELETENOTEONCLOSE",
                                           "When closing the note, delete it (do not save)"));
    general_chkConfirmDelete->setText(
            text("labels", "LBL_CONFIRMNOTEDELETE", "Ask for confirmation before deleting notes"));
    general_chkHideOthers->setText(
            text("labels", "LBL_HIDEOTHERGROUPS",
                 "Showing notes from one group will hide notes from other groups"));
    general_chkBeepSound->setText(text("labels", "LBL_BEEPSOUNDWHENREMIND",
                                       "Beep the speaker when reminded note appears"));
    m_lblDblClickAction->setText(
            text("labels", "LBL_DOUBLECLICKACTION", "Double-click on the system icon will:"));
    // The captions belong to fixed rows; a new action needs its caption here at the matching
    // position.
    general_TrayIconDblClickAction->setItemText(
            0, text("menus", "MNU_CREATENEWNOTE", "Create a new note"));
    general_TrayIconDblClickAction->setItemText(1, text("menus", "MNU_SHOWNOTES", "Show Notes"));
    m_lblProgramTheme->setText(text("labels", "LBL_PROGRAMTHEME", "Program color theme:"));
    const QStringList themes = ColourThemeNames();
    // Bounded by both counts: surplus names are ignored, and items without a name stay empty. With
    // 5 items and 4 names, rows 0 to 3 are named and row 4 stays blank.
    for (int i = 0; i < themes.size() && i < appearance_ProgramColorTheme->count(); ++i)
        appearance_ProgramColorTheme->setItemText(i, themes[i]);
    appearance_chkMatchColor->setText(
            text("labels", "LBL_MATCHDIALOGSCOLOR", "Match note dialogs with skin color"));
}

// Each box is set on its own and the order does not matter, because setChecked and setCurrentIndex
// do not trigger the handlers connected above.
void TSettingsGeneralPage::load(const TProgramSettingsValues &values)
{
    general_chkAutoRun->setChecked(values.autoRun);
    general_chkBeepSound->setChecked(values.beepSound);
    general_chkConfirmDelete->setChecked(values.confirmDelete);
    general_chkDeleteOnClose->setChecked(values.deleteOnClose);
    general_chkHideOthers->setChecked(values.hideOthers);
    general_TrayIconDblClickAction->setCurrentIndex(values.trayIconDblClickAction);
    appearance_chkMatchColor->setChecked(values.matchColor);
    appearance_ProgramColorTheme->setCurrentIndex(values.programColorTheme);
}

void TSettingsGeneralPage::store(TProgramSettingsValues &values) const
{
    values.autoRun = general_chkAutoRun->isChecked();
    values.beepSound = general_chkBeepSound->isChecked();
    values.confirmDelete = general_chkConfirmDelete->isChecked();
    values.deleteOnClose = general_chkDeleteOnClose->isChecked();
    values.hideOthers = general_chkHideOthers->isChecked();
    // The row is stored, not the item data, and it is -1 if nothing is selected. This must match
    // load, which sets the row from the same value.
    values.trayIconDblClickAction = general_TrayIconDblClickAction->currentIndex();
    values.matchColor = appearance_chkMatchColor->isChecked();
    values.programColorTheme = appearance_ProgramColorTheme->currentIndex();
}
