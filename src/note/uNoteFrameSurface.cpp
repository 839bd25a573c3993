/*
 * Paints the frame's pieces in one widget and turns mouse events into signals that name a piece.
 * Each piece is a rectangle, a visibility flag and pictures, found by its Piece value; the
 * widget's mask joins the visible rectangles and is rebuilt when one moves, shows or hides. Mouse
 * handlers share m_pressed, which ties the pointer to the piece where the left button went down,
 * and m_hovered, which selects picture and cursor. Double-clicks come by two routes, Qt's own
 * event and a pairing of presses done here.
 */
#include "note/uNoteFrameSurface.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QStyleHints>

namespace {
struct PieceInfo
{
    const char *name;
    Qt::CursorShape cursor;
};

// Indexed by Piece, so the rows must keep the enum's order; a misplaced row gives a piece another
// one's name and cursor.
constexpr std::array<PieceInfo, TNoteFrameSurface::PieceCount> Pieces = { {
        { "imgTop", Qt::ArrowCursor },
        { "imgTopLeft", Qt::ArrowCursor },
        { "imgTopRight", Qt::ArrowCursor },
        { "imgLeft", Qt::SizeHorCursor },
        { "imgRight", Qt::SizeHorCursor },
        { "imgBottom", Qt::SizeVerCursor },
        { "imgCorner", Qt::SizeFDiagCursor },
        { "imgClose", Qt::PointingHandCursor },
        { "imgPin", Qt::PointingHandCursor },
        { "imgPinDown", Qt::PointingHandCursor },
        { "imgLock", Qt::PointingHandCursor },
        { "imgReminder", Qt::PointingHandCursor },
        { "pbLeftTop", Qt::SizeFDiagCursor },
        { "pbRightTop", Qt::SizeBDiagCursor },
        { "pbLeftBottom", Qt::SizeBDiagCursor },
        { "pbRightBottom", Qt::SizeFDiagCursor },
} };
} // namespace

TNoteFrameSurface::TNoteFrameSurface(QWidget *body) : QWidget(body)
{
    setObjectName(QStringLiteral("noteFrame"));
    // Without tracking, Qt sends moves only while a button is down, and icons would not react to a
    // passing pointer.
    setMouseTracking(true);
    setGeometry(body->rect());
}

QString TNoteFrameSurface::pieceName(Piece piece)
{
    return QLatin1String(Pieces[piece].name);
}

void TNoteFrameSurface::placePieces(const std::array<QRect, PieceCount> &rects)
{
    bool moved = false;
    for (int i = 0; i < PieceCount; ++i) {
        PieceState &state = m_pieces[i];
        if (state.rect == rects[i])
            continue;
        // A hidden piece just stores its rectangle for when it is shown. A visible one needs both
        // its old and new place repainted.
        if (state.visible) {
            update(state.rect);
            update(rects[i]);
            moved = true;
        }
        state.rect = rects[i];
    }
    // One mask for the whole layout: a region rebuilt per piece was the
    // most expensive step of placing a note.
    if (moved)
        updateMask();
}

void TNoteFrameSurface::setPieceVisible(Piece piece, bool visible)
{
    PieceState &state = m_pieces[piece];
    if (state.visible == visible)
        return;
    state.visible = visible;
    // A piece hidden under the pointer must not stay hovered or pressed, or later moves and the
    // release would still go to it.
    if (!visible && m_hovered == piece)
        m_hovered.reset();
    if (!visible && m_pressed == piece)
        m_pressed.reset();
    update(state.rect);
    updateMask();
}

void TNoteFrameSurface::setPictures(Piece piece, const QImage &normal, const QImage &hover)
{
    PieceState &state = m_pieces[piece];
    state.normal = normal;
    state.hover = hover;
    if (state.visible)
        update(state.rect);
}

std::optional<TNoteFrameSurface::Piece> TNoteFrameSurface::pieceAt(const QPoint &pos) const
{
    // Runs against the painting order, so where pieces overlap the one drawn on top gets the
    // point.
    for (int i = PieceCount - 1; i >= 0; --i) {
        const PieceState &state = m_pieces[i];
        if (state.visible && state.rect.contains(pos))
            return Piece(i);
    }
    return std::nullopt;
}

void TNoteFrameSurface::updateMask()
{
    // Outside its pieces the surface is not there: presses, the pointer and
    // painting belong to the text and the body below.
    QRegion shown;
    for (const PieceState &state : m_pieces) {
        if (state.visible && !state.rect.isEmpty())
            shown += state.rect;
    }
    setMask(shown);
}

void TNoteFrameSurface::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    for (int i = 0; i < PieceCount; ++i) {
        const PieceState &state = m_pieces[i];
        if (!state.visible || !event->rect().intersects(state.rect))
            continue;
        const bool hovered = m_hovered == Piece(i) && !state.hover.isNull();
        const QImage &picture = hovered ? state.hover : state.normal;
        // The picture is stretched to the rectangle, so a border fits whatever size the note has.
        // A piece without one draws nothing but still takes presses.
        if (!picture.isNull())
            p.drawImage(state.rect, picture);
    }
}

void TNoteFrameSurface::setHovered(std::optional<Piece> piece)
{
    if (m_hovered == piece)
        return;
    // update() only queues the repaint, so by the time it paints m_hovered holds the new piece.
    for (const std::optional<Piece> &changed : { m_hovered, piece }) {
        if (changed && !m_pieces[*changed].hover.isNull())
            update(m_pieces[*changed].rect);
    }
    m_hovered = piece;
    setCursor(piece ? Pieces[*piece].cursor : Qt::ArrowCursor);
}

void TNoteFrameSurface::leaveEvent(QEvent *)
{
    setHovered(std::nullopt);
}

void TNoteFrameSurface::mousePressEvent(QMouseEvent *event)
{
    const std::optional<Piece> piece = pieceAt(event->position().toPoint());
    if (!piece) {
        event->ignore();
        return;
    }
    setHovered(piece);
    // Other buttons are reported but not held, so they cannot end as a click.
    m_pressed = event->button() == Qt::LeftButton ? piece : std::nullopt;
    if (event->button() == Qt::LeftButton) {
        const QPoint at = event->globalPosition().toPoint();
        const QStyleHints *hints = QGuiApplication::styleHints();
        // Piece, time and distance must all match. With an interval of 400 ms, presses at 1000 and
        // 1300 pair; the record is then set to -1, so a third at 1500 starts afresh. The second
        // press sends doubleClicked in place of pressed, so it arms no title drag.
        const bool second = m_lastPressMs >= 0 && m_lastPressPiece == piece
                && qint64(event->timestamp()) - m_lastPressMs <= hints->mouseDoubleClickInterval()
                && (at - m_lastPressAt).manhattanLength() <= hints->mouseDoubleClickDistance();
        if (second) {
            m_lastPressMs = -1;
            m_doubleClickSent = true;
            emit doubleClicked(*piece);
            return;
        }
        m_lastPressMs = qint64(event->timestamp());
        m_lastPressAt = at;
        m_lastPressPiece = piece;
    }
    emit pressed(*piece, event);
}

void TNoteFrameSurface::mouseMoveEvent(QMouseEvent *event)
{
    // A piece pressed keeps the pointer until the release.
    const std::optional<Piece> over = pieceAt(event->position().toPoint());
    // The release may not arrive, for instance after the window system took over a move; a move
    // with the button up ends the hold.
    if (!(event->buttons() & Qt::LeftButton))
        m_pressed.reset();
    if (!m_pressed)
        setHovered(over);
    // While held, the pressed piece gets the moves even outside its rectangle, which keeps a title
    // drag going.
    if (const std::optional<Piece> piece = m_pressed ? m_pressed : over)
        emit moved(*piece, event);
}

void TNoteFrameSurface::mouseReleaseEvent(QMouseEvent *event)
{
    const std::optional<Piece> pressedPiece = m_pressed;
    const std::optional<Piece> piece =
            pressedPiece ? pressedPiece : pieceAt(event->position().toPoint());
    // Cleared before the signals go out, so their handlers find no press pending.
    m_pressed.reset();
    if (!piece) {
        event->ignore();
        return;
    }
    emit released(*piece, event);
    // Pressing Close, sliding off it and letting go is no click.
    const bool click = event->button() == Qt::LeftButton && pressedPiece == piece
            && m_pieces[*piece].rect.contains(event->position().toPoint());
    if (click)
        emit clicked(*piece);
    // Looked up after the signals, since a click may swap the piece under the pointer, as with Pin
    // and PinDown.
    setHovered(pieceAt(event->position().toPoint()));
}

void TNoteFrameSurface::mouseDoubleClickEvent(QMouseEvent *event)
{
    const std::optional<Piece> piece = pieceAt(event->position().toPoint());
    if (!piece || event->button() != Qt::LeftButton)
        return;
    // Qt pairs the presses itself when nothing came between them; the press
    // handler may have told the frame already.
    if (m_doubleClickSent) {
        m_doubleClickSent = false;
        return;
    }
    // Forgets the earlier press, so a third one is not paired with it.
    m_lastPressMs = -1;
    emit doubleClicked(*piece);
}
