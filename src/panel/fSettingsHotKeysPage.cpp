/*
 * Fills and reads four hotkey boxes and reports beside them what became of the keys. Values move
 * between the boxes and TProgramSettingsValues only in load and store, so a key press or the
 * defaults button changes nothing beyond the boxes until store runs. A separate path carries the
 * desktop's answer: showDesktopHotKeys keeps a copy, and applyDesktopTexts turns that copy into
 * text, again after each change of the page's texts.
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
// Each value is 0xC000 (49152), which stands for Ctrl+Alt, plus the code of the letter: 49222 -
// 49152 = 70, the code of F.
constexpr quint16 DefaultSearch = 49222;
constexpr quint16 DefaultShowNotes = 49235;
constexpr quint16 DefaultHideNotes = 49224;

} // namespace

// Builds the controls without their visible texts; applyTexts has to run before the page can be
// read.
TSettingsHotKeysPage::TSettingsHotKeysPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tabHotkeys"));
    auto *l = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    // Created before the boxes although it is laid out below them: createHotKeyEdit connects each
    // box to this label, and with a null pointer that connection would not be made.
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
    lblDesktopHotKeys = label(QStringLiteral("lblDesktopHotKeys"), this);
    lblDesktopHotKeys->setWordWrap(true);
    // The text includes trigger descriptions worded by the desktop. As plain text, something like
    // <Ctrl> in them is shown as it stands instead of being taken for markup.
    lblDesktopHotKeys->setTextFormat(Qt::PlainText);
    l->addWidget(lblDesktopHotKeys);
    btnAskDesktop = new QPushButton(this);
    btnAskDesktop->setObjectName(QStringLiteral("btnAskDesktop"));
    auto *askRow = new QHBoxLayout;
    askRow->addStretch(1);
    askRow->addWidget(btnAskDesktop);
    l->addLayout(askRow);
    l->addStretch(1);
    // Both stay hidden until showDesktopHotKeys receives an answer with offered set.
    lblDesktopHotKeys->hide();
    btnAskDesktop->hide();
    connect(btnSetDefaults, &QPushButton::clicked, this, &TSettingsHotKeysPage::setDefaults);
    connect(btnAskDesktop, &QPushButton::clicked, this, &TSettingsHotKeysPage::askDesktopRequested);
}

// Makes one box and ties it to the shared hint: a combination that is taken clears the hint, a
// refused key fills it through showRefusal. One label serves all four boxes, so success in one box
// also removes the message left by another.
THotKeyEdit *TSettingsHotKeysPage::createHotKeyEdit(const char *name)
{
    auto *e = new THotKeyEdit(this);
    e->setObjectName(QLatin1String(name));
    connect(e, &THotKeyEdit::shortCutEdited, lblHotKeyHint, &QLabel::clear);
    connect(e, &THotKeyEdit::refused, this, &TSettingsHotKeysPage::showRefusal);
    return e;
}

// The message stays until a box takes a combination or the defaults are set. A new Refusal value
// needs its own case here, or the label keeps its former text.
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

// Overwrites all four boxes at once, including those that were emptied on purpose.
void TSettingsHotKeysPage::setDefaults()
{
    hotkeys_hkNewNote->setShortCut(DefaultNewNote);
    hotkeys_hkSearch->setShortCut(DefaultSearch);
    hotkeys_hkShowNotes->setShortCut(DefaultShowNotes);
    hotkeys_hkHideNotes->setShortCut(DefaultHideNotes);
    // A refusal shown for an earlier key no longer fits the combinations now in the boxes.
    lblHotKeyHint->clear();
}

void TSettingsHotKeysPage::applyTexts()
{
    m_lblCreateNewNote->setText(text("labels", "LBL_HKCREATENEWNOTE", "Create new note:"));
    m_lblShowNotes->setText(text("labels", "LBL_HKSHOWNOTES", "Show notes:"));
    m_lblHideNotes->setText(text("labels", "LBL_HKHIDENOTES", "Hide notes:"));
    m_lblSearchNotes->setText(text("labels", "LBL_HKSEARCHNOTES", "Search notes:"));
    btnSetDefaults->setText(text("buttons", "BTN_SETDEFAULTS", "Set defaults"));
    btnAskDesktop->setText(text("buttons", "BTN_HKASKDESKTOP", "Ask the desktop again"));
    // Has to come after the row labels are set: the list of bound hotkeys is put together from
    // their texts and would otherwise show the former ones.
    applyDesktopTexts();
}

// The answer is kept as a copy because applyTexts needs it again later to rebuild the text without
// asking the desktop.
void TSettingsHotKeysPage::showDesktopHotKeys(const TDesktopHotKeys &desktop)
{
    m_desktop = desktop;
    lblDesktopHotKeys->setVisible(desktop.offered);
    btnAskDesktop->setVisible(desktop.offered);
    applyDesktopTexts();
}

// Picks one of four states, tested in this order: not offered, refused, not yet managed, managed.
// A refusal is tested before managed, so it is reported as such and not as waiting.
void TSettingsHotKeysPage::applyDesktopTexts()
{
    if (!m_desktop.offered) {
        lblDesktopHotKeys->clear();
        return;
    }
    if (m_desktop.refused) {
        lblDesktopHotKeys->setText(text("labels", "LBL_HKDESKTOPREFUSED",
                                        "The desktop did not take these hotkeys: they work only "
                                        "while a window of QZ7 DudodiRedur has the focus."));
        return;
    }
    if (!m_desktop.managed) {
        lblDesktopHotKeys->setText(text("labels", "LBL_HKDESKTOPWAITING",
                                        "Waiting for the desktop to bind the hotkeys."));
        return;
    }
    // The desktop's own words for each trigger, in the order of the boxes.
    const std::pair<int, QLabel *> rows[] = { { 1, m_lblCreateNewNote },
                                              { 3, m_lblShowNotes },
                                              { 4, m_lblHideNotes },
                                              { 2, m_lblSearchNotes } };
    // The number in each pair is the key into triggers and does not follow the rows: search is 2
    // but comes last, as on the page.
    QString list =
            text("labels", "LBL_HKDESKTOPMANAGED", "The desktop manages these hotkeys. It bound:");
    for (const auto &[id, label] : rows) {
        // An ID without an entry yields an empty string, so a missing trigger and an empty one
        // both read as not bound.
        QString trigger = m_desktop.triggers.value(id);
        if (trigger.isEmpty())
            trigger = text("labels", "LBL_HKDESKTOPNOTBOUND", "not bound");
        // The row's label already ends in a colon, so a line reads like "Search notes: not bound".
        list += u'\n' + label->text() + u' ' + trigger;
    }
    lblDesktopHotKeys->setText(list);
}

// Touches the boxes only; the desktop's part of the page comes through showDesktopHotKeys.
void TSettingsHotKeysPage::load(const TProgramSettingsValues &values)
{
    hotkeys_hkHideNotes->setShortCut(values.hotKeyHideNotes);
    hotkeys_hkNewNote->setShortCut(values.hotKeyNewNote);
    hotkeys_hkSearch->setShortCut(values.hotKeySearch);
    hotkeys_hkShowNotes->setShortCut(values.hotKeyShowNotes);
}

// Writes the four hotkey fields and leaves the rest of values as the caller passed it.
void TSettingsHotKeysPage::store(TProgramSettingsValues &values) const
{
    values.hotKeyHideNotes = hotkeys_hkHideNotes->shortCut();
    values.hotKeyNewNote = hotkeys_hkNewNote->shortCut();
    values.hotKeySearch = hotkeys_hkSearch->shortCut();
    values.hotKeyShowNotes = hotkeys_hkShowNotes->shortCut();
}
