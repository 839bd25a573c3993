#include "note/fNote.h"

#include "note/uNoteEditor.h"
#include "note/uNoteFrame.h"
#include "note/uNoteGeometry.h"
#include "note/uNoteFindFeature.h"
#include "note/uNoteMenu.h"
#include "note/uNoteRegistry.h"
#include "note/uNoteShadow.h"
#include "platform/uAppIcon.h"
#include "platform/uClock.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPlatformSurfaceEvent>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QTextCursor>
#include <QWindow>

// The window of a note: its events, its place on the screen, its looks while
// active and inactive. Its text, closing and deleting are in fNoteRow.cpp,
// its commands and group looks in fNoteCommands.cpp.

namespace {
// A press in the text this soon after the window was activated is the press
// that activated it: dragging it moves the note.
constexpr qint64 ActivationClickMs = 500;
} // namespace

TfrmNote::TfrmNote(TNoteContext &context, int groupId, bool isNew)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint)
    , m_ctx(context)
    , m_persistence(*this, m_ctl, context)
    , m_lock(*this, context, m_persistence)
    , m_isNew(isNew)
{
    setObjectName(QStringLiteral("TfrmNote"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("QZ7 DudodiRedur"));
    // X11 takes a window's icon from its QWindow when it makes the X window.
    // Asking for the QWindow now lets the empty icon reach it first; made
    // later, the window would be given the application's icon (about 18 KB
    // to the X server) only to have it taken away again.
    setAttribute(Qt::WA_NativeWindow);
    setWindowIcon(AppIcon::none());
    m_ctl.state().GroupID = quint16(groupId);
    m_ctx.run.beginNoteCreation();
    // The shadow is drawn in the note's own window: one window per note keeps
    // the note and its shadow together through moves, stacking and virtual
    // desktops, and halves what the window system has to manage.
    m_shadow = std::make_unique<TNoteShadow>(this, m_ctx.compositing);
    if (m_ctx.compositing)
        setAttribute(Qt::WA_TranslucentBackground);
    // Notes opened by a pass appear without taking the focus one by one; the
    // pass gives it back to the note that had it.
    setAttribute(Qt::WA_ShowWithoutActivating, !isNew);
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("pnlNote"));
    // The note is opaque even where no skin picture covers it; the skin's
    // paper colour replaces the default one when it has one.
    m_body->setAutoFillBackground(true);
    m_editor = new TNoteEditor(m_body);
    m_editor->setPrompt(m_ctx.prompt);
    m_frame = new TNoteFrame(this, m_body, m_editor);
    m_frame->setReminderTime([this] {
        // Read when the tooltip is asked for, so it tells what is stored now.
        const QDateTime due = QDateTime::fromString(m_ctx.records.taskDateTimeOf(uniqueId()),
                                                    QStringLiteral("yyyyMMddHHmm"));
        return due.isValid() ? QLocale().toString(due, QLocale::ShortFormat) : QString();
    });
    applySizeLimits(false);
    setNoteRect(QRect(QPoint(0, 0), QSize(NoteGeometry::DesignWidth, NoteGeometry::DesignHeight)));
    connectFrame();
    createMenus();

    auto *save = new QShortcut(QKeySequence::Save, this, [this] { saveShortcut(); });
    save->setContext(Qt::WindowShortcut);
    auto *closeKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this, [this] { close(); });
    closeKey->setContext(Qt::WindowShortcut);

    windowHandle()->installEventFilter(this);
    NoteRegistry::add(this);
}

void TfrmNote::createWindowHandle()
{
    // Made once the note's place is known: the X window is then created
    // where the note goes, and needs no move through the window manager
    // before it is mapped.
    if (m_handle)
        return;
    m_handle = quintptr(winId());
    m_ctx.session.setActiveNoteWindow(m_handle);
}

TfrmNote::~TfrmNote()
{
    // The menu watches the note's widgets through event filters and calls
    // back into the note; QWidget's own destructor still hides those widgets
    // (a note deleted while shown), when this part of the note is gone.
    delete m_menu;
    m_menu = nullptr;
    // The find dialog, when this note has it, leaves it before the note's
    // children are deleted.
    m_find.reset();
    NoteRegistry::remove(this);
    m_ctx.session.forgetNoteWindow(m_handle);
    // A window destroyed half created (its row could not be made or read)
    // ends its creation here.
    if (!m_creationFinished)
        m_ctx.run.finishNoteCreation();
}

void TfrmNote::connectFrame()
{
    connect(m_frame, &TNoteFrame::framePressed, this,
            [this] { m_ctl.state().DragOnClick = false; });
    connect(m_frame, &TNoteFrame::resizeRequested, this, &TfrmNote::startResize);
    connect(m_frame, &TNoteFrame::titleDoubleClicked, this, [this] {
        // A locked note asks for its password instead.
        if (isLocked())
            unlockFromTitle();
        else
            NoteMinimizeNormalize();
    });
    connect(m_frame, &TNoteFrame::lockClicked, this, &TfrmNote::unlockFromTitle);
    connect(m_frame, &TNoteFrame::closeClicked, this, [this] {
        m_ctl.state().ClosedByUser = true;
        close();
    });
    connect(m_frame, &TNoteFrame::pinClicked, this, &TfrmNote::pin);
    connect(m_frame, &TNoteFrame::unpinClicked, this, &TfrmNote::unpin);
    connect(m_frame, &TNoteFrame::reminderClicked, this,
            [this] { runNoteCommand(TNoteCommand::Reminder); });

    connect(m_editor, &TNoteEditor::pressedInText, this, [this](QMouseEvent *e, bool *) {
        TThisNote &t = m_ctl.state();
        const qint64 now = m_ctx.clock.monotonicMs();
        t.DragOnClick = m_activatedAtMs >= 0 && now - m_activatedAtMs < ActivationClickMs;
        m_activatedAtMs = -1;
        m_pressInTextToDrag = t.DragOnClick && e->button() == Qt::LeftButton;
        m_frame->beginDrag(e->globalPosition().toPoint());
    });
    connect(m_editor, &TNoteEditor::movedInText, this, [this](QMouseEvent *e, bool *handled) {
        if (!(e->buttons() & Qt::LeftButton))
            return;
        const QPoint global = e->globalPosition().toPoint();
        if (m_frame->dragTo(global, false)) {
            *handled = true;
            return;
        }
        if (!m_pressInTextToDrag)
            return;
        if (!m_frame->travelled(global))
            return;
        m_pressInTextToDrag = false;
        m_ctl.state().DragOnClick = false;
        *handled = true;
        m_frame->dragTo(global, true);
    });
}

void TfrmNote::startResize(Qt::Edges edges)
{
    if (m_ctl.state().Minimized)
        return;
    if (windowHandle())
        windowHandle()->startSystemResize(edges);
}

// --- Place and size ---------------------------------------------------------

QMargins TfrmNote::shadowMargins() const
{
    return m_shadow->margins();
}

const QImage &TfrmNote::shadowPicture() const
{
    return m_shadow->picture();
}

void TfrmNote::setNoteRect(const QRect &rect)
{
    m_ctl.setNoteRect(rect);
    const QScopedValueRollback<bool> settling(m_settling, true);
    setGeometry(rect.marginsAdded(shadowMargins()));
    // The window may refuse a size beyond its limits; the note is what it got.
    m_ctl.setNoteRect(QRect(rect.topLeft(), size().shrunkBy(shadowMargins())));
}

// The window system moved or sized the window (the user dragged it, or the
// window manager placed it). Only a window that is on the screen, not being
// closed and not being changed by the program itself says where the note is.
void TfrmNote::windowGeometryChanged()
{
    TWindowView view;
    view.shown = isVisible() && windowHandle() && windowHandle()->isExposed();
    view.closing = m_closing;
    view.settling = m_settling;
    m_ctl.windowReported(geometry().marginsRemoved(shadowMargins()), view);
}

void TfrmNote::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    windowGeometryChanged();
}

void TfrmNote::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    windowGeometryChanged();
    layoutBody();
    m_shadow->follow();
    m_shadow->updateInputRegion(m_body->geometry());
}

void TfrmNote::layoutBody()
{
    m_body->setGeometry(rect().marginsRemoved(shadowMargins()));
    m_frame->layout(m_ctl.state().Minimized);
}

void TfrmNote::applySizeLimits(bool collapsed)
{
    setMinimumSize(withMargins(
            QSize(NoteGeometry::MinWidth,
                  collapsed ? NoteGeometry::CollapsedHeight : NoteGeometry::MinHeight)));
    setMaximumSize(withMargins(QSize(NoteGeometry::MaxWidth, NoteGeometry::MaxHeight)));
}

void TfrmNote::bringUp()
{
    show();
    raise();
}

void TfrmNote::activate()
{
    raise();
    activateWindow();
}

void TfrmNote::setShadowShown(bool shown)
{
    // The limits are lifted first so that the new geometry is not clipped by
    // the old ones; the note keeps the rectangle it has in its state.
    const QRect note = noteRect();
    const QScopedValueRollback<bool> settling(m_settling, true);
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (!m_shadow->setShown(shown)) {
        applySizeLimits(m_ctl.state().Minimized);
        return;
    }
    applySizeLimits(m_ctl.state().Minimized);
    setNoteRect(note);
    layoutBody();
    m_shadow->follow();
    m_shadow->updateInputRegion(m_body->geometry());
    update();
}

void TfrmNote::NoteMinimizeNormalize()
{
    if (!isLocked())
        collapseOrExpand();
}

void TfrmNote::collapseOrExpand()
{
    TThisNote &t = m_ctl.state();
    if (!t.Minimized) {
        const QRect collapsed = m_ctl.collapse(NoteGeometry::CollapsedHeight);
        m_frame->setCollapsed(true, isLocked());
        applySizeLimits(true);
        setNoteRect(collapsed);
        m_frame->header()->setText(m_editor->firstItemText());
    } else {
        const QRect full = m_ctl.expand(NoteGeometry::MinHeight, NoteGeometry::MaxHeight);
        m_frame->setCollapsed(false, isLocked());
        applySizeLimits(false);
        m_frame->header()->clear();
        setNoteRect(full);
        m_editor->setFocus();
    }
    update();
}

void TfrmNote::showLockState(bool locked)
{
    if (!locked) {
        m_frame->setLocked(false, m_ctl.state().Minimized);
        return;
    }
    // Collapsed before the icon shows: a locked note neither collapses nor
    // expands.
    if (!m_ctl.state().Minimized)
        collapseOrExpand();
    m_frame->setLocked(true, true);
    m_frame->header()->clear();
}

// --- Window system ----------------------------------------------------------

bool TfrmNote::eventFilter(QObject *watched, QEvent *event)
{
    // Qt may give the note a new native window (it does when a window's
    // format or flags change before it is first shown); the row and the
    // registry must keep pointing at the window that is really there.
    if (watched == windowHandle() && event->type() == QEvent::PlatformSurface
        && static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType()
                == QPlatformSurfaceEvent::SurfaceCreated) {
        QMetaObject::invokeMethod(this, &TfrmNote::syncWindowHandle, Qt::QueuedConnection);
    }
    if (watched == windowHandle() && event->type() == QEvent::Expose) {
        m_shadow->updateInputRegion(m_body->geometry());
        keepShownPlace();
    }
    return QWidget::eventFilter(watched, event);
}

// A window manager that takes the note into a frame reports the note's
// position inside that frame (0,0); when Qt asks the X server where that is
// before the window manager has moved the new frame to its place (openbox
// mapping many notes at once), Qt keeps the frame's first corner as the
// window's place, and no later report corrects it. The note's own rectangle
// is right, but a resize or a drag would start from the wrong corner. By the
// first exposure the frame is placed, so the note's rectangle is put again.
void TfrmNote::keepShownPlace()
{
    if (!m_placePending || !windowHandle() || !windowHandle()->isExposed())
        return;
    m_placePending = false;
    if (geometry().marginsRemoved(shadowMargins()).topLeft() != noteRect().topLeft())
        setNoteRect(noteRect());
}

void TfrmNote::syncWindowHandle()
{
    if (!windowHandle())
        return;
    const quintptr current = quintptr(windowHandle()->winId());
    if (!current || current == m_handle)
        return;
    const quintptr old = m_handle;
    m_handle = current;
    if (m_ctx.session.activeNoteWindow() == old)
        m_ctx.session.setActiveNoteWindow(m_handle);
    const TThisNote &t = m_ctl.state();
    if (!t.NoteID.isEmpty() && !t.Deleted && !m_closing)
        ignoreStoreResult(m_persistence.setWindowHandle(m_handle));
}

void TfrmNote::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_placePending = true;
    syncWindowHandle();
    m_shadow->follow();
    // A note a pass shows without activating it is an inactive note from
    // the start: it takes its group's transparency at once.
    if (m_transparencyOn && !m_isNew && !isActiveWindow())
        setAlpha(m_ctl.state().InactiveAlpha);
}

void TfrmNote::paintEvent(QPaintEvent *event)
{
    if (!m_shadow->paint(event))
        QWidget::paintEvent(event);
}

void TfrmNote::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || m_ctl.state().Deleted || m_closing)
        return;
    if (isActiveWindow())
        onActivated();
    else
        onDeactivated();
}

void TfrmNote::onActivated()
{
    syncWindowHandle();
    const quintptr previous = m_ctx.session.activeNoteWindow();
    if (previous != m_handle) {
        if (INoteWindow *other = NoteRegistry::find(previous))
            other->noteNotify(TNoteNotify::HideToolbar);
    }
    m_ctx.session.setActiveNoteWindow(m_handle);
    m_ctx.session.setCurrentGroup(m_ctl.state().GroupID);
    m_ctl.state().DragOnClick = false;
    m_activatedAtMs = m_ctx.clock.monotonicMs();
    if (m_transparencyOn)
        setAlpha(255);
}

void TfrmNote::onDeactivated()
{
    m_ctl.state().DragOnClick = false;
    m_activatedAtMs = -1;
    if (m_transparencyOn)
        setAlpha(m_ctl.state().InactiveAlpha);
}

void TfrmNote::setAlpha(int alpha)
{
    m_currentAlpha = alpha;
    // Without a compositor opacity does nothing but cost; notes stay opaque.
    if (m_ctx.compositing)
        setWindowOpacity(alpha / 255.0);
}

// --- Pinning ----------------------------------------------------------------

bool TfrmNote::SetStayOnTop(bool onTop)
{
    if (!isVisible()) {
        setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    } else {
        Qt::WindowFlags flags = windowFlags();
        flags.setFlag(Qt::WindowStaysOnTopHint, onTop);
        // Changing the flags of a shown QWidget would hide it; the window
        // system window takes the new state in place.
        overrideWindowFlags(flags);
        if (windowHandle())
            windowHandle()->setFlags(flags);
    }
    return onTop;
}

void TfrmNote::pin()
{
    SetStayOnTop(true);
    m_frame->setPinned(true);
    m_ctl.state().OnTop = true;
    m_ctl.state().DragOnClick = false;
}

void TfrmNote::unpin()
{
    SetStayOnTop(false);
    m_frame->setPinned(false);
    m_ctl.state().OnTop = false;
    m_ctl.state().DragOnClick = false;
}
