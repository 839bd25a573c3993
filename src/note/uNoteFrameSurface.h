#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

#include <array>
#include <optional>

// The pieces of a note's frame drawn by one widget laid over the note's
// body: the skin's borders, the title bar's icons and the invisible hot
// spots in the corners. One widget for all of them keeps a note's window
// small (a note opens with a handful of widgets, not two dozen), and its
// mask lets every press outside the pieces through to the text below.
//
// Each piece has a place, pictures (a second one while the pointer is over
// it), a fixed pointer shape and a visibility. Presses, clicks and double-clicks
// on a piece are reported to the frame, which decides what a piece does.
class TNoteFrameSurface : public QWidget
{
    Q_OBJECT
public:
    // In the order they are drawn: a later piece lies over an earlier one.
    enum Piece {
        Top,
        TopLeft,
        TopRight,
        Left,
        Right,
        Bottom,
        Corner,
        Close,
        Pin,
        PinDown,
        Lock,
        Reminder,
        LeftTopSpot,
        RightTopSpot,
        LeftBottomSpot,
        RightBottomSpot,
        PieceCount
    };

    explicit TNoteFrameSurface(QWidget *body);

    // The name a piece is known by ("imgClose", "imgTop", "pbLeftTop"...).
    static QString pieceName(Piece piece);

    // Places every piece at once (in the order of Piece).
    void placePieces(const std::array<QRect, PieceCount> &rects);
    QRect pieceGeometry(Piece piece) const { return m_pieces[piece].rect; }
    void setPieceVisible(Piece piece, bool visible);
    bool isPieceVisible(Piece piece) const { return m_pieces[piece].visible; }
    void setPictures(Piece piece, const QImage &normal, const QImage &hover = {});
    const QImage &picture(Piece piece) const { return m_pieces[piece].normal; }

    // The topmost shown piece at a point of the surface.
    std::optional<Piece> pieceAt(const QPoint &pos) const;

signals:
    void pressed(TNoteFrameSurface::Piece piece, QMouseEvent *event);
    void moved(TNoteFrameSurface::Piece piece, QMouseEvent *event);
    void released(TNoteFrameSurface::Piece piece, QMouseEvent *event);
    void clicked(TNoteFrameSurface::Piece piece);
    void doubleClicked(TNoteFrameSurface::Piece piece);

protected:
    void paintEvent(QPaintEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    struct PieceState
    {
        QRect rect;
        QImage normal;
        QImage hover;
        bool visible = true;
    };

    void setHovered(std::optional<Piece> piece);
    void updateMask();

    std::array<PieceState, PieceCount> m_pieces;
    std::optional<Piece> m_hovered;
    std::optional<Piece> m_pressed;
    // Double-clicks are recognised from the presses: a press may hand the
    // pointer to the window system (a move started on the press), which
    // then keeps Qt from pairing it with the next press.
    std::optional<Piece> m_lastPressPiece;
    qint64 m_lastPressMs = -1;
    QPoint m_lastPressAt;
    bool m_doubleClickSent = false;
};
