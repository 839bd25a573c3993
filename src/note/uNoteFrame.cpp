/*
 * Builds the picture widgets of a note's frame on its body, places them from the body's size and
 * turns mouse input on them into window moves and signals. The constructor makes and connects the
 * pieces once; layout, applySkin and the set methods then adjust them. The icons' hidden flags are
 * the frame's record of the locked and reminder states, and placeHeader reads them with the icons'
 * geometry to fit the title. A title drag goes from titlePressed through beginDrag to titleMoved,
 * which calls dragTo, and a release ends it in endDrag.
 */
#include "note/uNoteFrame.h"

#include "appearance/uSkinsAndGroupsData.h"
#include "i18n/uLanguage.h"
#include "note/uSkinPicture.h"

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

// The frame is a child of window, which deletes it; body and text are borrowed and must live as
// long as the frame is used.
TNoteFrame::TNoteFrame(QWidget *window, QWidget *body, QWidget *text)
    : QObject(window), m_window(window), m_body(body), m_text(text)
{
    m_imgTop = makePicture("imgTop");
    m_imgTopLeft = makePicture("imgTopLeft");
    m_imgTopRight = makePicture("imgTopRight");
    m_imgLeft = makePicture("imgLeft", Qt::SizeHorCursor);
    m_imgRight = makePicture("imgRight", Qt::SizeHorCursor);
    m_imgBottom = makePicture("imgBottom", Qt::SizeVerCursor);
    m_imgCorner = makePicture("imgCorner", Qt::SizeFDiagCursor);
    m_imgClose = makePicture("imgClose", Qt::PointingHandCursor);
    m_imgPin = makePicture("imgPin", Qt::PointingHandCursor);
    m_imgPinDown = makePicture("imgPinDown", Qt::PointingHandCursor);
    m_imgLock = makePicture("imgLock", Qt::PointingHandCursor);
    m_imgReminder = makePicture("imgReminder", Qt::PointingHandCursor);
    m_pbLeftTop = makePicture("pbLeftTop", Qt::SizeFDiagCursor);
    m_pbRightTop = makePicture("pbRightTop", Qt::SizeBDiagCursor);
    m_pbLeftBottom = makePicture("pbLeftBottom", Qt::SizeBDiagCursor);
    m_pbRightBottom = makePicture("pbRightBottom", Qt::SizeFDiagCursor);

    m_header = new QLabel(m_body);
    m_header->setObjectName(QStringLiteral("lblHeader"));
    // The note's first line, shown as the characters it holds.
    m_header->setTextFormat(Qt::PlainText);
    QFont headerFont(QStringLiteral("Segoe UI"));
    headerFont.setPointSize(8);
    headerFont.setStyleHint(QFont::SansSerif);
    m_header->setFont(headerFont);
    // Mouse events pass through the label to the title picture under it, so the note can be
    // dragged or double-clicked by its title text as well.
    m_header->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_header->hide();

    m_imgReminder->hide();
    m_imgLock->hide();
    m_imgPinDown->hide();
    m_imgPin->show();

    // Frame below, icons and hot spots above the text.
    for (QWidget *w :
         { static_cast<QWidget *>(m_header), static_cast<QWidget *>(m_imgClose),
           static_cast<QWidget *>(m_imgPin), static_cast<QWidget *>(m_imgPinDown),
           static_cast<QWidget *>(m_imgLock), static_cast<QWidget *>(m_imgReminder),
           static_cast<QWidget *>(m_pbLeftTop), static_cast<QWidget *>(m_pbRightTop),
           static_cast<QWidget *>(m_pbLeftBottom), static_cast<QWidget *>(m_pbRightBottom) })
        w->raise();

    for (TSkinPicture *title : { m_imgTop, m_imgTopLeft }) {
        connect(title, &TSkinPicture::pressed, this, &TNoteFrame::titlePressed);
        connect(title, &TSkinPicture::moved, this, &TNoteFrame::titleMoved);
        connect(title, &TSkinPicture::released, this, &TNoteFrame::endDrag);
    }
    connect(m_imgTop, &TSkinPicture::doubleClicked, this, &TNoteFrame::titleDoubleClicked);
    // framePressed goes out before the resize request, so listeners can end a drag before the
    // resizing starts. The edges are captured by value because the inner lambda outlives this
    // call.
    const auto sizer = [this](TSkinPicture *piece, Qt::Edges edges) {
        connect(piece, &TSkinPicture::pressed, this, [this, edges] {
            emit framePressed();
            emit resizeRequested(edges);
        });
    };
    sizer(m_imgLeft, Qt::LeftEdge);
    sizer(m_imgRight, Qt::RightEdge);
    sizer(m_imgBottom, Qt::BottomEdge);
    sizer(m_imgCorner, Qt::BottomEdge | Qt::RightEdge);
    sizer(m_pbRightBottom, Qt::BottomEdge | Qt::RightEdge);
    sizer(m_pbLeftBottom, Qt::BottomEdge | Qt::LeftEdge);
    sizer(m_pbLeftTop, Qt::TopEdge | Qt::LeftEdge);
    sizer(m_pbRightTop, Qt::TopEdge | Qt::RightEdge);
    // Clicks on icons change nothing here: the icons follow only when setLocked, setPinned or
    // setReminderShown is called.
    connect(m_imgClose, &TSkinPicture::clicked, this, &TNoteFrame::closeClicked);
    connect(m_imgLock, &TSkinPicture::clicked, this, &TNoteFrame::lockClicked);
    connect(m_imgPin, &TSkinPicture::clicked, this, &TNoteFrame::pinClicked);
    connect(m_imgPinDown, &TSkinPicture::clicked, this, &TNoteFrame::unpinClicked);
    connect(m_imgReminder, &TSkinPicture::clicked, this, &TNoteFrame::reminderClicked);

    // Tooltips are looked up when asked for: a note opens without reading
    // texts or its reminder, and a tooltip speaks the current language.
    for (TSkinPicture *icon : { m_imgClose, m_imgPin, m_imgPinDown, m_imgReminder })
        icon->installEventFilter(this);
}

QString TNoteFrame::iconToolTip(const QString &iconName) const
{
    const QString labels = QStringLiteral("labels");
    if (iconName == QLatin1String("imgClose"))
        return LangText(labels, QStringLiteral("LBL_HINTCLOSENOTE"),
                        QStringLiteral("Close (the note is kept)"));
    if (iconName == QLatin1String("imgPin"))
        return LangText(labels, QStringLiteral("LBL_HINTPINNOTE"),
                        QStringLiteral("Keep on top of other windows"));
    if (iconName == QLatin1String("imgPinDown"))
        return LangText(labels, QStringLiteral("LBL_HINTUNPINNOTE"),
                        QStringLiteral("Stop keeping on top"));
    if (iconName == QLatin1String("imgReminder")) {
        // An unset std::function would throw when called, so it is tested first; without it, as
        // with an empty answer, the tooltip is the plain word for a reminder.
        const QString due = m_reminderDue ? m_reminderDue() : QString();
        const QString reminder = LangText(QStringLiteral("menus"), QStringLiteral("MNU_REMINDER"),
                                          QStringLiteral("Reminder"));
        if (due.isEmpty())
            return reminder;
        // A translation without the placeholder is shown as it stands. With a due text of "9:30"
        // the built-in wording becomes "Reminder: 9:30".
        return LangText(labels, QStringLiteral("LBL_HINTREMINDER"), QStringLiteral("Reminder: %1"))
                .replace(QLatin1String("%1"), due);
    }
    return QString();
}

bool TNoteFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        // The cast holds because the filter is installed only on the four icons, which are
        // widgets.
        auto *icon = static_cast<QWidget *>(watched);
        const QString tip = iconToolTip(icon->objectName());
        if (!tip.isEmpty()) {
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), tip, icon);
            // Stops the event here, so the icon's own tooltip handling does not run as well; an
            // empty tip falls through to it.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

TSkinPicture *TNoteFrame::makePicture(const char *name, Qt::CursorShape cursor)
{
    auto *p = new TSkinPicture(m_body, QLatin1String(name));
    p->setCursor(cursor);
    return p;
}

// Must run again after the body's size changes, since the pieces get fixed places and no Qt layout
// manages them. Right-hand and lower pieces are measured from W and H: at a width of 250 the close
// icon starts at 229 and the pin at 209.
void TNoteFrame::layout(bool minimized)
{
    const int W = m_body->width();
    const int H = m_body->height();
    m_imgTopLeft->setGeometry(0, 0, Edge, TitleHeight);
    m_imgTop->setGeometry(Edge, 0, W - 2 * Edge, TitleHeight);
    m_imgTopRight->setGeometry(W - Edge, 0, Edge, TitleHeight);
    m_imgLeft->setGeometry(0, TitleHeight, Edge, H - TitleHeight);
    m_imgRight->setGeometry(W - Edge, TitleHeight, Edge, H - TitleHeight);
    m_imgBottom->setGeometry(Edge, H - Edge, W - 2 * Edge, Edge);
    m_imgCorner->setGeometry(W - Edge, H - 6, Edge, Edge);
    m_imgClose->setGeometry(W - 21, 3, IconSize, IconSize);
    m_imgPin->setGeometry(W - 41, 3, IconSize, IconSize);
    m_imgPinDown->setGeometry(W - 41, 3, IconSize, IconSize);
    m_imgLock->setGeometry(10, 3, IconSize, IconSize);
    m_imgReminder->setGeometry(30, 3, IconSize, IconSize);
    // The height stays at 0 when the body is lower than the title: a body height of 20 would give
    // 20 - 22 - 2 = -4.
    m_text->setGeometry(1, TitleHeight, W - Edge, std::max(0, H - TitleHeight - 2));
    m_pbLeftTop->setGeometry(0, 0, HotSpot, HotSpot / 2);
    m_pbRightTop->setGeometry(W - 6, 0, 6, HotSpot / 2);
    m_pbLeftBottom->setGeometry(0, H - HotSpot, HotSpot, HotSpot);
    m_pbRightBottom->setGeometry(W - HotSpot, H - HotSpot, HotSpot, HotSpot);
    // Comes last because the title's limits are read from the icon geometry set above.
    placeHeader(minimized);
}

// The title starts right of the lock or reminder icon when one shows and ends
// short of the pin.
void TNoteFrame::placeHeader(bool minimized)
{
    int left = minimized ? Edge + 4 : 8;
    // isHidden is used because isVisible is also false while the note's window is not shown.
    // QRect::right() is the last pixel inside, hence the + 1: the lock covers 10 to 25, so the
    // title starts at 30.
    if (!m_imgLock->isHidden())
        left = m_imgLock->geometry().right() + 1 + 4;
    // Tested after the lock because this icon lies further right and must win when both show: it
    // covers 30 to 45, which puts the title at 50.
    if (!m_imgReminder->isHidden())
        left = m_imgReminder->geometry().right() + 1 + 4;
    const int right = m_imgPin->geometry().left() - 4;
    m_header->setGeometry(left, 1, std::max(0, right - left), 17);
}

void TNoteFrame::applySkin(const TSkinsAndGroupsData &s)
{
    if (s.loadedNoteSkinId() == TSkinsAndGroupsData::NothingLoaded)
        return;
    const QColor paper = s.noteBackgroundColor();
    // A skin without a valid paper colour leaves the body's colour as it was. Only the Window role
    // is changed in the copied palette, so the other roles survive.
    if (paper.isValid()) {
        QPalette pal = m_body->palette();
        pal.setColor(QPalette::Window, paper);
        m_body->setPalette(pal);
    }
    m_imgTop->setPictures(s.noteImage(TNoteImage::Top));
    m_imgBottom->setPictures(s.noteImage(TNoteImage::Bottom));
    m_imgLeft->setPictures(s.noteImage(TNoteImage::Left));
    m_imgRight->setPictures(s.noteImage(TNoteImage::Right));
    m_imgTopLeft->setPictures(s.noteImage(TNoteImage::TopLeft));
    m_imgTopRight->setPictures(s.noteImage(TNoteImage::TopRight));
    m_imgCorner->setPictures(s.noteImage(TNoteImage::Corner));
    m_imgClose->setPictures(s.noteImage(TNoteImage::Close), s.noteImage(TNoteImage::CloseHover));
    m_imgLock->setPictures(s.noteImage(TNoteImage::Lock), s.noteImage(TNoteImage::LockHover));
    m_imgReminder->setPictures(s.noteImage(TNoteImage::Reminder),
                               s.noteImage(TNoteImage::ReminderHover));
    m_imgPin->setPictures(s.noteImage(TNoteImage::Pin), s.noteImage(TNoteImage::PinHover));
    m_imgPinDown->setPictures(s.noteImage(TNoteImage::PinDown),
                              s.noteImage(TNoteImage::PinDownHover));
}

void TNoteFrame::setCollapsed(bool collapsed, bool locked)
{
    m_text->setEnabled(!collapsed);
    m_text->setVisible(!collapsed);
    // The hot spots go too, so a collapsed note cannot be resized from its corners or lower edge;
    // the left and right pieces are left alone.
    for (QWidget *w :
         { static_cast<QWidget *>(m_imgBottom), static_cast<QWidget *>(m_imgCorner),
           static_cast<QWidget *>(m_pbLeftTop), static_cast<QWidget *>(m_pbRightTop),
           static_cast<QWidget *>(m_pbLeftBottom), static_cast<QWidget *>(m_pbRightBottom) })
        w->setVisible(!collapsed);
    m_header->setVisible(collapsed && !locked);
    placeHeader(collapsed);
}

// Locking disables the text, and unlocking enables it only when the note is not minimized. The
// header is placed again because, with no reminder icon, a shown lock pushes its left edge from 8
// to 30.
void TNoteFrame::setLocked(bool locked, bool minimized)
{
    m_imgLock->setVisible(locked);
    m_header->setVisible(!locked && minimized);
    m_text->setEnabled(!locked && !minimized);
    placeHeader(minimized);
}

void TNoteFrame::setPinned(bool pinned)
{
    m_imgPin->setVisible(!pinned);
    m_imgPinDown->setVisible(pinned);
}

void TNoteFrame::setReminderShown(bool shown, bool minimized)
{
    m_imgReminder->setVisible(shown);
    placeHeader(minimized);
}

bool TNoteFrame::lockShown() const
{
    return !m_imgLock->isHidden();
}

bool TNoteFrame::reminderShown() const
{
    return !m_imgReminder->isHidden();
}

void TNoteFrame::titlePressed(QMouseEvent *event)
{
    // Sent before the button test, so a press with another button is reported too, though it
    // starts no move.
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
    // Cleared before the start, so the window system is asked only once per press. If it takes the
    // move, both flags are false and later move events do nothing.
    m_titlePressed = false;
    dragTo(global, true);
}

void TNoteFrame::beginDrag(const QPoint &global)
{
    m_manualDrag = false;
    m_pressGlobal = global;
    // The pointer's place inside the window, kept for the whole drag. A window at (100, 100)
    // pressed at (130, 110) gives (30, 10), so a pointer at (140, 115) puts the window at (110,
    // 105).
    m_dragOffset = global - m_window->pos();
}

bool TNoteFrame::dragTo(const QPoint &global, bool startNow)
{
    if (!startNow && !m_manualDrag)
        return false;
    // Catch up with the pointer first, so the note stays where it was
    // grabbed when the window system takes the move over.
    m_window->move(global - m_dragOffset);
    // The frame follows the pointer itself when the window has no native handle or the system
    // refuses the move.
    if (startNow)
        m_manualDrag = !(m_window->windowHandle() && m_window->windowHandle()->startSystemMove());
    return true;
}

bool TNoteFrame::travelled(const QPoint &global) const
{
    // Adds the horizontal and vertical distances: with a start distance of 10, a move by 6 and 4
    // counts, one by 5 and 4 does not.
    return (global - m_pressGlobal).manhattanLength() >= QApplication::startDragDistance();
}

void TNoteFrame::endDrag()
{
    m_titlePressed = m_manualDrag = false;
}
