/*
 * Builds a page of four boxes that each hold one key combination, a button that fills in fixed
 * defaults, and a line that explains why a key was refused. load() copies the shortcuts from the
 * settings values into the boxes and store() copies them back, so an edit does not reach the
 * values until the caller stores. The boxes report to the page by signals: an edit clears the
 * explanation, a refusal replaces it. The constructor leaves the button without a caption, so
 * applyTexts() has to run as well.
 */
#include "panel/fSettingsHotKeysPage.h"

#include "panel/uProgramSettingsModel.h"
#include "panel/uSettingsPage.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using SettingsPage::label;
using SettingsPage::text;

namespace {

// Ctrl+Alt+N, Ctrl+Alt+F, Ctrl+Alt+S, Ctrl+Alt+H.
constexpr quint16 DefaultNewNote = 49230;
// Each value is 49152 for Ctrl+Alt plus the character code of the letter: 49222 is 49152 + 70, and
// 70 is F.
constexpr quint16 DefaultSearch = 49222;
constexpr quint16 DefaultShowNotes = 49235;
constexpr quint16 DefaultHideNotes = 49224;

} // namespace

TSettingsHotKeysPage::TSettingsHotKeysPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tabHotkeys"));
    auto *l = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    // Must exist before the boxes, because createHotKeyEdit() connects each box to this label. It
    // joins the layout last, so it shows below the button.
    lblHotKeyHint = label(QStringLiteral("lblHotKeyHint"), this);
    lblHotKeyHint->setWordWrap(true);
    m_lblCreateNewNote = label(QStringLiteral("lblCreateNewNote"), this);
    hotkeys_hkNewNote = createHotKeyEdit("hotkeys_hkNewNote");
    form->addRow(m_lblCreateNewNote, hotkeys_hkNewNote);
    m_lblShowNotes = label(QStringLiteral("lblShowNotes"), this);
    hotkeys_hkShowNotes = createHotKeyEdit("hotkeys_hkShowNotes");
    form->addRow(m_lblShowNotes, hotkeys_hkShowNotes);
    m_lblHideNotes = label(QStringLiteral("lblHideNotes"), this);
    hotkeys_hkHideNotes = createHotKeyEdit("hotkeys_hkHideNotes");
    form->addRow(m_lblHideNotes, hotkeys_hkHideNotes);
    m_lblSearchNotes = label(QStringLiteral("lblSearchNotes"), this);
    hotkeys_hkSearch = createHotKeyEdit("hotkeys_hkSearch");
    form->addRow(m_lblSearchNotes, hotkeys_hkSearch);
    l->addLayout(form);
    btnSetDefaults = new QPushButton(this);
    btnSetDefaults->setObjectName(QStringLiteral("btnSetDefaults"));
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(btnSetDefaults);
    l->addLayout(row);
    l->addWidget(lblHotKeyHint);
    l->addStretch(1);
    connect(btnSetDefaults, &QPushButton::clicked, this, &TSettingsHotKeysPage::setDefaults);
}

THotKeyEdit *TSettingsHotKeysPage::createHotKeyEdit(const char *name)
{
    auto *e = new THotKeyEdit(this);
    e->setObjectName(QLatin1String(name));
    connect(e, &THotKeyEdit::shortCutEdited, lblHotKeyHint, &QLabel::clear);
    connect(e, &THotKeyEdit::refused, this, &TSettingsHotKeysPage::showRefusal);
    return e;
}

// There is no default case: a new Refusal value needs its own text here, or the previous hint
// would stay on view.
void TSettingsHotKeysPage::showRefusal(THotKeyEdit::Refusal why)
{
    switch (why) {
    case THotKeyEdit::Refusal::NeedsCtrlOrAlt:
        lblHotKeyHint->setText(text("messages", "MSG_HOTKEYNEEDSCTRLALT",
                                    "A hotkey needs Ctrl or Alt. Backspace empties the box."));
        break;
    case THotKeyEdit::Refusal::SuperKey:
        lblHotKeyHint->setText(
                text("messages", "MSG_HOTKEYNOSUPER", "The Super key cannot be part of a hotkey."));
        break;
    case THotKeyEdit::Refusal::UnknownKey:
        lblHotKeyHint->setText(
                text("messages", "MSG_HOTKEYUNKNOWNKEY", "This key cannot be part of a hotkey."));
        break;
    }
}

// Changes the boxes alone; the settings values follow when store() is called.
void TSettingsHotKeysPage::setDefaults()
{
    hotkeys_hkNewNote->setShortCut(DefaultNewNote);
    hotkeys_hkSearch->setShortCut(DefaultSearch);
    hotkeys_hkShowNotes->setShortCut(DefaultShowNotes);
    hotkeys_hkHideNotes->setShortCut(DefaultHideNotes);
    // A refusal shown earlier was about a combination that has just been replaced.
    lblHotKeyHint->clear();
}

void TSettingsHotKeysPage::applyTexts()
{
    m_lblCreateNewNote->setText(text("labels", "LBL_HKCREATENEWNOTE", "Create new note:"));
    m_lblShowNotes->setText(text("labels", "LBL_HKSHOWNOTES", "Show notes:"));
    m_lblHideNotes->setText(text("labels", "LBL_HKHIDENOTES", "Hide notes:"));
    m_lblSearchNotes->setText(text("labels", "LBL_HKSEARCHNOTES", "Search notes:"));
    btnSetDefaults->setText(text("buttons", "BTN_SETDEFAULTS", "Set defaults"));
}

void TSettingsHotKeysPage::load(const TProgramSettingsValues &values)
{
    hotkeys_hkHideNotes->setShortCut(values.hotKeyHideNotes);
    hotkeys_hkNewNote->setShortCut(values.hotKeyNewNote);
    hotkeys_hkSearch->setShortCut(values.hotKeySearch);
    hotkeys_hkShowNotes->setShortCut(values.hotKeyShowNotes);
}

// Writes the four hotkey fields and leaves the rest of values as the caller filled it.
void TSettingsHotKeysPage::store(TProgramSettingsValues &values) const
{
    values.hotKeyHideNotes = hotkeys_hkHideNotes->shortCut();
    values.hotKeyNewNote = hotkeys_hkNewNote->shortCut();
    values.hotKeySearch = hotkeys_hkSearch->shortCut();
    values.hotKeyShowNotes = hotkeys_hkShowNotes->shortCut();
}
