#pragma once

#include "panel/uHotKeyEdit.h"
#include "panel/uSettingsHost.h"

#include <QWidget>

class QLabel;
class QPushButton;
struct TProgramSettingsValues;

// The Hotkeys page of Program Settings: the four system-wide hotkeys. While
// the dialog is open the program's own hotkeys are not registered, so the
// boxes receive the combinations. Where the desktop binds the hotkeys
// itself (Wayland), the page shows what it bound: the combinations in the
// boxes are only what the program asks for.
class TSettingsHotKeysPage : public QWidget
{
    Q_OBJECT
public:
    explicit TSettingsHotKeysPage(QWidget *parent = nullptr);

    void applyTexts();
    void load(const TProgramSettingsValues &values);
    void store(TProgramSettingsValues &values) const;
    void showDesktopHotKeys(const TDesktopHotKeys &desktop);

    // Controls, named as their stored properties.
    THotKeyEdit *hotkeys_hkNewNote = nullptr;
    THotKeyEdit *hotkeys_hkShowNotes = nullptr;
    THotKeyEdit *hotkeys_hkHideNotes = nullptr;
    THotKeyEdit *hotkeys_hkSearch = nullptr;
    QPushButton *btnSetDefaults = nullptr;
    // Says why a key pressed in a hotkey box was not taken.
    QLabel *lblHotKeyHint = nullptr;
    // What the desktop bound, and the way to its own dialog.
    QLabel *lblDesktopHotKeys = nullptr;
    QPushButton *btnAskDesktop = nullptr;

signals:
    void askDesktopRequested();

private:
    void applyDesktopTexts();

    THotKeyEdit *createHotKeyEdit(const char *name);
    void showRefusal(THotKeyEdit::Refusal why);
    void setDefaults();

    QLabel *m_lblCreateNewNote = nullptr;
    QLabel *m_lblShowNotes = nullptr;
    QLabel *m_lblHideNotes = nullptr;
    QLabel *m_lblSearchNotes = nullptr;
    TDesktopHotKeys m_desktop;
};
