/*
 * Places a note's title bar, borders, icons and corner spots on one drawing surface and gives the
 * mouse a meaning on each: title pieces move the window, borders and corners ask for a resize,
 * icons become signals. The surface reports which piece was pressed, moved, released or clicked,
 * and the handlers here emit a signal or feed the drag state. A drag goes from press, through
 * enough travel, to a move by the window system, or by the pointer when that is refused. Lock,
 * pin, reminder and collapse show or hide pieces, and the title is placed from the positions the
 * last layout left.
 */
#include "note/uNoteFrame.h"

#include "appearance/uSkinsAndGroupsData.h"
#include "i18n/uLanguage.h"

#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <QLabel>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace {
constexpr int HotSpot = 10;
constexpr int IconSize = 16;
} // namespace

// The surface and header are children of the body, and this object is a child of the window, so
// Qt's parent chain frees them. The header is created after the surface and therefore stacks above
// it.
TNoteFrame::TNoteFrame(QWidget *window, QWidget *body, QWidget *text)
    : QObject(window), m_window(window), m_body(body), m_text(text)
{
    // Over the text: the borders overlap its edges and the corner hot spots
    // take the presses there.
    m_surface = new TNoteFrameSurface(m_body);
    m_surface->setPieceVisible(Piece::Reminder, false);
    m_surface->setPieceVisible(Piece::Lock, false);
    m_surface->setPieceVisible(Piece::PinDown, false);

    m_header = new QLabel(m_body);
    m_header->setObjectName(QStringLiteral("lblHeader"));
    // The note's first line, shown as the characters it holds.
    m_header->setTextFormat(Qt::PlainText);
    QFont headerFont(QStringLiteral("Segoe UI"));
    headerFont.setPointSize(8);
    headerFont.setStyleHint(QFont::SansSerif);
    m_header->setFont(headerFont);
    // The header lies over the title piece; letting the mouse through keeps the title draggable
    // and double-clickable under the text.
    m_header->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_header->hide();
    connectPieces();

    // Tooltips are looked up when asked for: a note opens without reading
    // texts or its reminder, and a tooltip speaks the current language.
    m_surface->installEventFilter(this);
}

// Title and border pieces react to the press itself, while icons wait for the surface's clicked,
// which needs the release on the same piece.
void TNoteFrame::connectPieces()
{
    const auto isTitle = [](Piece piece) { return piece == Piece::Top || piece == Piece::TopLeft; };
    connect(m_surface, &TNoteFrameSurface::pressed, this,
            [this, isTitle](Piece piece, QMouseEvent *e) {
                if (isTitle(piece)) {
                    titlePressed(e);
                    return;
                }
                Qt::Edges edges;
                switch (piece) {
                case Piece::Left:
                    edges = Qt::LeftEdge;
                    break;
                case Piece::Right:
                    edges = Qt::RightEdge;
                    break;
                case Piece::Bottom:
                    edges = Qt::BottomEdge;
                    break;
                // The small corner piece lies inside the larger hot spot and means the same
                // resize, so it does not matter which one the surface reports.
                case Piece::Corner:
                case Piece::RightBottomSpot:
                    edges = Qt::BottomEdge | Qt::RightEdge;
                    break;
                case Piece::LeftBottomSpot:
                    edges = Qt::BottomEdge | Qt::LeftEdge;
                    break;
                case Piece::LeftTopSpot:
                    edges = Qt::TopEdge | Qt::LeftEdge;
                    break;
                case Piece::RightTopSpot:
                    edges = Qt::TopEdge | Qt::RightEdge;
                    break;
                // Icons land here: they act on a completed click, so pressing one starts no
                // resize.
                default:
                    return;
                }
                emit framePressed();
                emit resizeRequested(edges);
            });
    connect(m_surface, &TNoteFrameSurface::moved, this,
            [this, isTitle](Piece piece, QMouseEvent *e) {
                if (isTitle(piece))
                    titleMoved(e);
            });
    connect(m_surface, &TNoteFrameSurface::released, this, [this, isTitle](Piece piece) {
        if (isTitle(piece))
            endDrag();
    });
    connect(m_surface, &TNoteFrameSurface::doubleClicked, this, [this](Piece piece) {
        // TopLeft drags the window like Top, but a double-click on it is ignored.
        if (piece == Piece::Top)
            emit titleDoubleClicked();
    });
    connect(m_surface, &TNoteFrameSurface::clicked, this, [this](Piece piece) {
        switch (piece) {
        case Piece::Close:
            emit closeClicked();
            break;
        case Piece::Lock:
            emit lockClicked();
            break;
        case Piece::Pin:
            emit pinClicked();
            break;
        case Piece::PinDown:
            emit unpinClicked();
            break;
        case Piece::Reminder:
            emit reminderClicked();
            break;
        default:
            break;
        }
    });
}

QString TNoteFrame::iconToolTip(Piece piece) const
{
    const QString labels = QStringLiteral("labels");
    switch (piece) {
    case Piece::Close:
        return LangText(labels, QStringLiteral("LBL_HINTCLOSENOTE"),
                        QStringLiteral("Close (the note is kept)"));
    case Piece::Pin:
        return LangText(labels, QStringLiteral("LBL_HINTPINNOTE"),
                        QStringLiteral("Keep on top of other windows"));
    case Piece::PinDown:
        return LangText(labels, QStringLiteral("LBL_HINTUNPINNOTE"),
                        QStringLiteral("Stop keeping on top"));
    case Piece::Reminder: {
        // Calling an unset std::function throws, so an unset callback counts as an unknown time
        // and the plain label is returned.
        const QString due = m_reminderDue ? m_reminderDue() : QString();
        const QString reminder = LangText(QStringLiteral("menus"), QStringLiteral("MNU_REMINDER"),
                                          QStringLiteral("Reminder"));
        if (due.isEmpty())
            return reminder;
        // The marker is replaced as literal text, so a label without it is shown unchanged, just
        // without the time.
        return LangText(labels, QStringLiteral("LBL_HINTREMINDER"), QStringLiteral("Reminder: %1"))
                .replace(QLatin1String("%1"), due);
    }
    // Lock ends here too. The empty text makes the event filter leave the tooltip event alone.
    default:
        return QString();
    }
}

bool TNoteFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_surface && event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const std::optional<Piece> piece = m_surface->pieceAt(help->pos());
        const QString tip = piece ? iconToolTip(*piece) : QString();
        if (!tip.isEmpty()) {
            // Given the icon's rectangle, Qt hides the tip once the pointer leaves it, so Pin's
            // text does not linger over Close.
            QToolTip::showText(help->globalPos(), tip, m_surface, m_surface->pieceGeometry(*piece));
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// Works from the body's current size, so the body must be resized first. On a 200 by 150 body, Top
// is 192 wide between its two ends, the right border starts at x = 196, and Close and Pin start at
// x = 179 and 159. Hidden pieces get rectangles too, since they may be shown later without a new
// layout.
void TNoteFrame::layout(bool minimized)
{
    const int W = m_body->width();
    const int H = m_body->height();
    m_surface->setGeometry(m_body->rect());
    std::array<QRect, TNoteFrameSurface::PieceCount> at;
    at[Piece::TopLeft] = QRect(0, 0, Edge, TitleHeight);
    at[Piece::Top] = QRect(Edge, 0, W - 2 * Edge, TitleHeight);
    at[Piece::TopRight] = QRect(W - Edge, 0, Edge, TitleHeight);
    at[Piece::Left] = QRect(0, TitleHeight, Edge, H - TitleHeight);
    at[Piece::Right] = QRect(W - Edge, TitleHeight, Edge, H - TitleHeight);
    at[Piece::Bottom] = QRect(Edge, H - Edge, W - 2 * Edge, Edge);
    at[Piece::Corner] = QRect(W - Edge, H - 6, Edge, Edge);
    at[Piece::Close] = QRect(W - 21, 3, IconSize, IconSize);
    at[Piece::Pin] = QRect(W - 41, 3, IconSize, IconSize);
    // Same place as Pin: setPinned shows one of the two at a time, so pinning swaps the icon where
    // it stands.
    at[Piece::PinDown] = QRect(W - 41, 3, IconSize, IconSize);
    at[Piece::Lock] = QRect(10, 3, IconSize, IconSize);
    at[Piece::Reminder] = QRect(30, 3, IconSize, IconSize);
    // The spots overlap the title and borders and win there, because the surface searches its
    // pieces from last to first. A press at (2, 2) resizes from the top left instead of dragging.
    at[Piece::LeftTopSpot] = QRect(0, 0, HotSpot, HotSpot / 2);
    at[Piece::RightTopSpot] = QRect(W - 6, 0, 6, HotSpot / 2);
    at[Piece::LeftBottomSpot] = QRect(0, H - HotSpot, HotSpot, HotSpot);
    at[Piece::RightBottomSpot] = QRect(W - HotSpot, H - HotSpot, HotSpot, HotSpot);
    m_surface->placePieces(at);
    // The text reaches under the borders: at 200 by 150 it spans x 1 to 196 and y 22 to 147, while
    // the left border covers x 0 to 3 and the bottom one starts at y = 146. A body under 24 high
    // gives height 0, not a negative one.
    m_text->setGeometry(1, TitleHeight, W - Edge, std::max(0, H - TitleHeight - 2));
    // Must follow placePieces, as the title is measured from the icons' new positions.
    placeHeader(minimized);
}

// The title starts right of the lock or reminder icon when one shows and ends
// short of the pin.
void TNoteFrame::placeHeader(bool minimized)
{
    int left = minimized ? Edge + 4 : 8;
    // QRect::right() is the last column inside, hence the + 1: Lock spans 10 to 25, so the title
    // starts at 30. Reminder is tested second and wins when both show, moving the start to 50.
    if (m_surface->isPieceVisible(Piece::Lock))
        left = m_surface->pieceGeometry(Piece::Lock).right() + 1 + 4;
    if (m_surface->isPieceVisible(Piece::Reminder))
        left = m_surface->pieceGeometry(Piece::Reminder).right() + 1 + 4;
    // Pin keeps its rectangle while hidden, so this holds for a pinned note too. At width 200 the
    // title ends at 155; on a very narrow note its width stops at 0.
    const int right = m_surface->pieceGeometry(Piece::Pin).left() - 4;
    m_header->setGeometry(left, 1, std::max(0, right - left), 17);
}

void TNoteFrame::applySkin(const TSkinsAndGroupsData &s)
{
    // With no skin loaded the note keeps the pictures and paper it has.
    if (s.loadedNoteSkinId() == TSkinsAndGroupsData::NothingLoaded)
        return;
    const QColor paper = s.noteBackgroundColor();
    if (paper.isValid()) {
        QPalette pal = m_body->palette();
        pal.setColor(QPalette::Window, paper);
        m_body->setPalette(pal);
    }
    // A piece without a hover picture gets a null image, which tells the surface to keep drawing
    // the normal one.
    const auto set = [this, &s](Piece piece, TNoteImage normal,
                                std::optional<TNoteImage> hover = std::nullopt) {
        m_surface->setPictures(piece, s.noteImage(normal), hover ? s.noteImage(*hover) : QImage());
    };
    set(Piece::Top, TNoteImage::Top);
    set(Piece::Bottom, TNoteImage::Bottom);
    set(Piece::Left, TNoteImage::Left);
    set(Piece::Right, TNoteImage::Right);
    set(Piece::TopLeft, TNoteImage::TopLeft);
    set(Piece::TopRight, TNoteImage::TopRight);
    set(Piece::Corner, TNoteImage::Corner);
    set(Piece::Close, TNoteImage::Close, TNoteImage::CloseHover);
    set(Piece::Lock, TNoteImage::Lock, TNoteImage::LockHover);
    set(Piece::Reminder, TNoteImage::Reminder, TNoteImage::ReminderHover);
    set(Piece::Pin, TNoteImage::Pin, TNoteImage::PinHover);
    set(Piece::PinDown, TNoteImage::PinDown, TNoteImage::PinDownHover);
}

// The side borders stay visible. On a body only as high as the title bar they get height 0, and
// the surface leaves empty rectangles out of its mask, so they take no presses.
void TNoteFrame::setCollapsed(bool collapsed, bool locked)
{
    m_text->setEnabled(!collapsed);
    m_text->setVisible(!collapsed);
    for (Piece piece : { Piece::Bottom, Piece::Corner, Piece::LeftTopSpot, Piece::RightTopSpot,
                         Piece::LeftBottomSpot, Piece::RightBottomSpot })
        m_surface->setPieceVisible(piece, !collapsed);
    m_header->setVisible(collapsed && !locked);
    placeHeader(collapsed);
}

void TNoteFrame::setLocked(bool locked, bool minimized)
{
    m_surface->setPieceVisible(Piece::Lock, locked);
    m_header->setVisible(!locked && minimized);
    // Both conditions count: unlocking a minimized note must not enable its hidden text.
    m_text->setEnabled(!locked && !minimized);
    // The lock icon shifts where the title starts, so it is placed again although the note's size
    // is the same.
    placeHeader(minimized);
}

void TNoteFrame::setPinned(bool pinned)
{
    m_surface->setPieceVisible(Piece::Pin, !pinned);
    m_surface->setPieceVisible(Piece::PinDown, pinned);
}

void TNoteFrame::setReminderShown(bool shown, bool minimized)
{
    m_surface->setPieceVisible(Piece::Reminder, shown);
    placeHeader(minimized);
}

bool TNoteFrame::lockShown() const
{
    // The piece's visibility is the record of this state; the frame keeps no flag of its own to
    // hold in step.
    return m_surface->isPieceVisible(Piece::Lock);
}

bool TNoteFrame::reminderShown() const
{
    return m_surface->isPieceVisible(Piece::Reminder);
}

void TNoteFrame::titlePressed(QMouseEvent *event)
{
    // Announced for whichever button was pressed, before the left-button test that arms a drag.
    emit framePressed();
    if (event->button() != Qt::LeftButton)
        return;
    // The move starts once the pointer travels, so a double-click on the
    // title still reaches the note instead of the window system's move.
    m_titlePressed = true;
    beginDrag(event->globalPosition().toPoint());
}

void TNoteFrame::titleMoved(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint global = event->globalPosition().toPoint();
    if (m_manualDrag) {
        dragTo(global, false);
        return;
    }
    if (!m_titlePressed || !travelled(global))
        return;
    // Disarmed so that the system move is requested once per press; later moves reach dragTo only
    // if the pointer has to be followed.
    m_titlePressed = false;
    dragTo(global, true);
}

// The distance from the window's position to the pointer stays fixed for the drag. A window at
// (300, 200) grabbed at (350, 210) gives (50, 10), so a pointer at (362, 210) puts it at (312,
// 200). Clearing m_manualDrag drops a drag whose release never came.
void TNoteFrame::beginDrag(const QPoint &global)
{
    m_manualDrag = false;
    m_pressGlobal = global;
    m_dragOffset = global - m_window->pos();
}

bool TNoteFrame::dragTo(const QPoint &global, bool startNow)
{
    // Without startNow the call can only continue a manual drag, never begin one.
    if (!startNow && !m_manualDrag)
        return false;
    // Catch up with the pointer first, so the note stays where it was
    // grabbed when the window system takes the move over.
    m_window->move(global - m_dragOffset);
    // A window without a native handle cannot ask, and startSystemMove() returns false where it
    // fails; both cases fall back to following the pointer.
    if (startNow)
        m_manualDrag = !(m_window->windowHandle() && m_window->windowHandle()->startSystemMove());
    return true;
}

bool TNoteFrame::travelled(const QPoint &global) const
{
    // Measured as across plus down: with a start distance of 10, 6 across and 4 down count as a
    // drag, 5 and 4 do not.
    return (global - m_pressGlobal).manhattanLength() >= QApplication::startDragDistance();
}

void TNoteFrame::endDrag()
{
    // Clears an armed press that never travelled as well as a manual drag in progress.
    m_titlePressed = m_manualDrag = false;
}
