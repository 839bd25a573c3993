#pragma once

#include <QImage>
#include <QWidget>

#include <array>

// The soft drop shadow under a note: a frameless, translucent window a little
// larger than its note, that never takes the focus or a mouse click.
class TfrmShadow : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmShadow(QWidget *owner = nullptr);

    void setPieces(const std::array<QImage, 12> &pieces);

    // Follows the note: a move only moves, a resize recomposes the picture.
    void followNote(const QRect &noteRect, bool resized);
    void UpdateLayeredForm();

    void setStayOnTop(bool onTop);

    const QImage &picture() const { return m_picture; }
    int compositionCount() const { return m_compositions; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::array<QImage, 12> m_pieces;
    QImage m_picture;
    int m_compositions = 0;
};
