#pragma once

#include <QLineEdit>

class QKeyEvent;

// A box that records one system-wide hotkey as its stored shortcut value.
//
// A hotkey is grabbed for the whole desktop, so the box takes only what is
// safe to grab: a key of the shared key table with Ctrl or Alt (Shift may
// come along). Backspace and Delete empty the box; Esc leaves it as it was
// and goes on to the dialog. The Super (Meta) key has no bit in the stored
// value: a combination with it is refused rather than stored without it.
// Whatever is refused leaves the value unchanged and says why.
class THotKeyEdit : public QLineEdit
{
    Q_OBJECT
public:
    enum class Refusal { NeedsCtrlOrAlt, SuperKey, UnknownKey };
    Q_ENUM(Refusal)

    explicit THotKeyEdit(QWidget *parent = nullptr);

    // 0: no hotkey. A value is kept exactly as it was set, even one whose key
    // has no name here, so that showing it and saving it changes nothing.
    quint16 shortCut() const { return m_shortCut; }
    void setShortCut(quint16 shortCut);

    // The stored value of a key press, 0 when it makes no hotkey (modifiers
    // are not checked here). nativeScanCode: the X key code, read first so
    // that Shift+1 is the key 1 on any layout; 0 falls back to the Qt key.
    static quint16 shortCutOfKey(int qtKey, Qt::KeyboardModifiers modifiers,
                                 quint32 nativeScanCode = 0);

signals:
    // The user recorded a hotkey or emptied the box.
    void shortCutEdited(quint16 shortCut);
    void refused(THotKeyEdit::Refusal why);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void showShortCut();
    void showHeldModifiers(Qt::KeyboardModifiers held);

    quint16 m_shortCut = 0;
    // A key completed (or was refused) while modifiers are still held: the
    // box keeps showing the value instead of the modifiers being released.
    bool m_answered = false;
};
