#pragma once

#include <QImage>
#include <QTextEdit>

// The text area of a note: rich text on the skin's paper, no frame and no
// scroll bars. Reports presses so the note can start a drag on the click
// that activated it.
class TNoteEditor : public QTextEdit
{
    Q_OBJECT
public:
    explicit TNoteEditor(QWidget *parent = nullptr);

    void setBodyPicture(const QImage &body);

    // Text of the first item (the first run of text of the first paragraph);
    // empty when the note starts with a picture or is empty.
    QString firstItemText() const;

signals:
    // Returns through *handled whether the note took the press over.
    void pressedInText(QMouseEvent *event, bool *handled);
    void movedInText(QMouseEvent *event, bool *handled);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;

private:
    QImage m_body;
};
