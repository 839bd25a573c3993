#include "panel/uHotKeyEdit.h"

#include "files/uShortCut.h"
#include "platform/uGlobalHotKeys.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>

namespace {
Qt::KeyboardModifiers modifierOfKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
        return Qt::ShiftModifier;
    case Qt::Key_Control:
        return Qt::ControlModifier;
    case Qt::Key_Alt:
        return Qt::AltModifier;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return Qt::MetaModifier;
    default:
        return Qt::NoModifier;
    }
}

bool isModifierKey(int key)
{
    return modifierOfKey(key) != Qt::NoModifier || key == Qt::Key_AltGr || key == Qt::Key_CapsLock;
}

TShiftState shiftOf(Qt::KeyboardModifiers modifiers)
{
    TShiftState shift;
    if (modifiers & Qt::ShiftModifier)
        shift |= TShiftFlag::Shift;
    if (modifiers & Qt::ControlModifier)
        shift |= TShiftFlag::Ctrl;
    if (modifiers & Qt::AltModifier)
        shift |= TShiftFlag::Alt;
    return shift;
}
} // namespace

THotKeyEdit::THotKeyEdit(QWidget *parent) : QLineEdit(parent)
{
    setReadOnly(true);
    // No text cursor blinking in a box one cannot type text into.
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

void THotKeyEdit::setShortCut(quint16 shortCut)
{
    m_shortCut = shortCut;
    showShortCut();
}

quint16 THotKeyEdit::shortCutOfKey(int qtKey, Qt::KeyboardModifiers modifiers,
                                   quint32 nativeScanCode)
{
    quint16 key = nativeScanCode ? TGlobalHotKeys::virtualKeyOfKeyCode(nativeScanCode) : 0;
    if (key == 0)
        key = QtKeyToVirtualKey(qtKey, modifiers & Qt::KeypadModifier,
                                modifiers & Qt::ShiftModifier);
    if (key == 0)
        return 0;
    return EncodeShortCut(key, shiftOf(modifiers));
}

void THotKeyEdit::showShortCut()
{
    QString text = ShortCutText(m_shortCut);
    if (text.isEmpty() && m_shortCut != 0) {
        // A key this program has no name for (a settings file written by
        // hand): shown by its number, kept as it is.
        const TDecodedShortCut d = DecodeShortCut(m_shortCut);
        text = ShortCutModifiersText(d.shift)
                + QStringLiteral("0x%1").arg(d.key, 2, 16, QLatin1Char('0'));
    }
    setText(text);
}

void THotKeyEdit::showHeldModifiers(Qt::KeyboardModifiers held)
{
    const TShiftState shift = shiftOf(held);
    if (!shift)
        m_answered = false;
    if (!shift || m_answered)
        showShortCut();
    else
        setText(ShortCutModifiersText(shift));
}

bool THotKeyEdit::event(QEvent *e)
{
    // The combination belongs to the box, not to a shortcut of the window.
    if (e->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(e);
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
            e->accept();
            return true;
        }
    }
    return QLineEdit::event(e);
}

void THotKeyEdit::keyPressEvent(QKeyEvent *e)
{
    const int key = e->key();
    const Qt::KeyboardModifiers modifiers = e->modifiers();
    if (isModifierKey(key)) {
        m_answered = false;
        showHeldModifiers(modifiers | modifierOfKey(key));
        e->accept();
        return;
    }
    // Until the modifiers are up the box shows its answer to this press.
    m_answered = true;
    if (modifiers & Qt::MetaModifier) {
        showShortCut();
        emit refused(Refusal::SuperKey);
        e->accept();
        return;
    }
    if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier))) {
        switch (key) {
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
            setShortCut(0);
            emit shortCutEdited(0);
            e->accept();
            return;
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            // The dialog's keys: Esc closes it, Enter presses its button,
            // Tab moves on. The box stays as it was.
            showShortCut();
            e->ignore();
            return;
        default:
            showShortCut();
            emit refused(Refusal::NeedsCtrlOrAlt);
            e->accept();
            return;
        }
    }
    const quint16 shortCut = shortCutOfKey(key, modifiers, e->nativeScanCode());
    if (shortCut == 0) {
        showShortCut();
        emit refused(Refusal::UnknownKey);
        e->accept();
        return;
    }
    setShortCut(shortCut);
    emit shortCutEdited(shortCut);
    e->accept();
}

void THotKeyEdit::keyReleaseEvent(QKeyEvent *e)
{
    const int key = e->key();
    if (isModifierKey(key)) {
        // What is still held, until a key completes the combination.
        showHeldModifiers(e->modifiers() & ~modifierOfKey(key));
    }
    e->accept();
}

void THotKeyEdit::focusOutEvent(QFocusEvent *e)
{
    m_answered = false;
    showShortCut();
    QLineEdit::focusOutEvent(e);
}

void THotKeyEdit::contextMenuEvent(QContextMenuEvent *e)
{
    // Copy and paste have no meaning here.
    e->accept();
}
