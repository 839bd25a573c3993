#pragma once

#include "note/uFormatRules.h"

#include <QWidget>

class QComboBox;
class QStringListModel;
class QToolButton;

// The floating formatting toolbar of a note: font, size, A-, A+, bold,
// italic, text colour and the two alignments. It is a frameless tool window
// that never takes the focus from the note: its buttons take no focus and
// the window does not accept activation, so typing stays in the note. Only
// a click into the size box lets it take the keyboard, while a size is typed.
//
// It shows a TFormatState and reports what the user asks for; the note's
// menu owns the state and applies the changes.
class TFormatToolbar : public QWidget
{
    Q_OBJECT
public:
    explicit TFormatToolbar(QWidget *owner);

    void showState(const FormatRules::TFormatState &state);

    QComboBox *fontCombo() const { return m_font; }
    QComboBox *sizeCombo() const { return m_size; }
    QToolButton *button(const char *name) const;

    // A press at a point of the screen while the note's menu holds the
    // pointer: the control under it acts at once, so the click that closes
    // the menu is not lost. False when the point is not on the toolbar.
    bool pressAt(const QPoint &global);

    // The installed font families, read once per run; warm() reads them
    // while the program is idle so the first menu does not wait for them.
    static QStringListModel *fontModel();
    static void warmFontList();

signals:
    // Any control was used: the palette closes first.
    void used();
    void fontChosen(const QString &family);
    void sizeChosen(const QString &size);
    void smallerClicked();
    void largerClicked();
    void boldClicked(bool pressed);
    void italicClicked(bool pressed);
    void colourClicked();
    // The drop-down part of the colour button, at the pointer.
    void colourDropDown(const QPoint &pointer);
    void alignLeftClicked(bool pressed);
    void alignRightClicked(bool pressed);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QToolButton *addButton(const char *name, const QString &tip, const QIcon &icon, bool checkable);
    // A click into the size box: the toolbar takes the keyboard.
    void startSizeTyping();
    // Enter or Escape: the note gets the keyboard back.
    void endSizeTyping();
    void stopTypingSize();

    QComboBox *m_font = nullptr;
    QComboBox *m_size = nullptr;
    QToolButton *m_colour = nullptr;
    bool m_typingSize = false;
};
