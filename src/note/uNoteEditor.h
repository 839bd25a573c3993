#pragma once

#include <QImage>
#include <QTextEdit>

class IPrompt;

// The text area of a note: rich text on the skin's paper, no frame and no
// scroll bars. Reports presses so the note can start a drag on the click
// that activated it.
//
// Links are live here: an address becomes a link when a word delimiter is
// typed after it and when plain text is pasted; a click on a link (no
// selection) opens its target; the pointer is a hand over a link.
class TNoteEditor : public QTextEdit
{
    Q_OBJECT
public:
    explicit TNoteEditor(QWidget *parent = nullptr);

    void setBodyPicture(const QImage &body);

    // Text of the first item (the first run of text of the first paragraph);
    // empty when the note starts with a picture or is empty.
    QString firstItemText() const;

    // Where failures to open a link are told; message boxes when null.
    void setPrompt(IPrompt *prompt) { m_prompt = prompt; }

signals:
    // Returns through *handled whether the note took the press over.
    void pressedInText(QMouseEvent *event, bool *handled);
    void movedInText(QMouseEvent *event, bool *handled);
    // Tab, Enter, blank, comma or semicolon is about to be typed.
    void wordDelimiterTyped();
    // A click on a link; its target is being opened.
    void linkClicked(const QString &tag);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    void updatePointer(const QPoint &position);
    const QImage &scaledBodyPicture();

    QImage m_body;
    QImage m_bodyScaled; // m_body stretched over the viewport
    IPrompt *m_prompt = nullptr;
    bool m_pressTaken = false; // the note took the last press (a drag)
};
