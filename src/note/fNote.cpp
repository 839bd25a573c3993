#include "fNote.h"

#include "uClock.h"
#include "uData.h"
#include "uInputRegion.h"
#include "uLanguage.h"
#include "uNoteEditor.h"
#include "uNoteGeometry.h"
#include "uNoteHost.h"
#include "uNoteRecords.h"
#include "uNoteRegistry.h"
#include "uShadowComposer.h"
#include "uSkinPicture.h"
#include "uSkinsAndGroupsData.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPlatformSurfaceEvent>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>

namespace {
constexpr int TitleHeight = 22;
constexpr int Edge = 4;
constexpr int HotSpot = 10;
// A press in the text this soon after the window was activated is the press
// that activated it: dragging it moves the note.
constexpr qint64 ActivationClickMs = 500;

QColor fromWindowsColor(int bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

QList<QRect> screenRects()
{
    QList<QRect> rects;
    for (QScreen *s : QGuiApplication::screens())
        rects << s->geometry();
    return rects;
}

QRect primaryScreenRect()
{
    QScreen *s = QGuiApplication::primaryScreen();
    return s ? s->geometry() : QRect(0, 0, 1024, 768);
}
} // namespace

TfrmNote::TfrmNote(TNoteContext &context, int groupId, bool isNew)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint)
    , m_ctx(context)
    , m_isNew(isNew)
{
    setObjectName(QStringLiteral("TfrmNote"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("QZ7 DudodiRedur"));
    m_this.GroupID = quint16(groupId);
    m_ctx.data.CreatingNewNote = isNew;
    m_ctx.data.NoteCreationDone = false;
    // The shadow is drawn in the note's own window: one window per note keeps
    // the note and its shadow together through moves, stacking and virtual
    // desktops, and halves what the window system has to manage.
    if (m_ctx.compositing) {
        m_margins = ShadowGeometry::Margins();
        setAttribute(Qt::WA_TranslucentBackground);
    }
    // Notes opened by a pass appear without taking the focus one by one; the
    // pass gives it back to the note that had it.
    setAttribute(Qt::WA_ShowWithoutActivating, !isNew);
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("pnlNote"));
    // The note is opaque even where no skin picture covers it; the skin's
    // paper colour replaces the default one when it has one.
    m_body->setAutoFillBackground(true);
    applySizeLimits(false);
    resize(withMargins(QSize(NoteGeometry::DesignWidth, NoteGeometry::DesignHeight)));
    m_body->setGeometry(rect().marginsRemoved(m_margins));
    createControls();
    connectChrome();
    layoutChrome();

    winId();
    m_handle = quintptr(windowHandle()->winId());
    windowHandle()->installEventFilter(this);
    NoteRegistry::add(this);
    m_ctx.data.ActiveNoteWindow = m_handle;
}

TfrmNote::~TfrmNote()
{
    NoteRegistry::remove(this);
    if (m_ctx.data.ActiveNoteWindow == m_handle)
        m_ctx.data.ActiveNoteWindow = 0;
    if (!m_creationFinished)
        m_ctx.data.NoteCreationDone = true;
}

TSkinPicture *TfrmNote::makePicture(const char *name, Qt::CursorShape cursor)
{
    auto *p = new TSkinPicture(m_body, QLatin1String(name));
    p->setCursor(cursor);
    return p;
}

void TfrmNote::createControls()
{
    m_editor = new TNoteEditor(m_body);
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
    QFont headerFont(QStringLiteral("Segoe UI"));
    headerFont.setPointSize(8);
    headerFont.setStyleHint(QFont::SansSerif);
    m_header->setFont(headerFont);
    m_header->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_header->hide();

    m_imgReminder->hide();
    m_imgLock->hide();
    m_imgPinDown->hide();
    m_imgPin->show();

    // Window order: frame below, icons and hot spots above the text.
    for (QWidget *w : {static_cast<QWidget *>(m_header), static_cast<QWidget *>(m_imgClose), static_cast<QWidget *>(m_imgPin),
                       static_cast<QWidget *>(m_imgPinDown), static_cast<QWidget *>(m_imgLock),
                       static_cast<QWidget *>(m_imgReminder), static_cast<QWidget *>(m_pbLeftTop),
                       static_cast<QWidget *>(m_pbRightTop), static_cast<QWidget *>(m_pbLeftBottom),
                       static_cast<QWidget *>(m_pbRightBottom)})
        w->raise();

    auto *save = new QShortcut(QKeySequence::Save, this, [this] { SaveShortcut(); });
    save->setContext(Qt::WindowShortcut);
    auto *closeKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this, [this] { close(); });
    closeKey->setContext(Qt::WindowShortcut);
}

void TfrmNote::layoutChrome()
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
    m_imgClose->setGeometry(W - 21, 3, 16, 16);
    m_imgPin->setGeometry(W - 41, 3, 16, 16);
    m_imgPinDown->setGeometry(W - 41, 3, 16, 16);
    m_imgLock->setGeometry(10, 3, 16, 16);
    m_imgReminder->setGeometry(30, 3, 16, 16);
    m_editor->setGeometry(1, TitleHeight, W - Edge, std::max(0, H - TitleHeight - 2));
    m_pbLeftTop->setGeometry(0, 0, HotSpot, HotSpot / 2);
    m_pbRightTop->setGeometry(W - 6, 0, 6, HotSpot / 2);
    m_pbLeftBottom->setGeometry(0, H - HotSpot, HotSpot, HotSpot);
    m_pbRightBottom->setGeometry(W - HotSpot, H - HotSpot, HotSpot, HotSpot);
    placeHeaderLabel();
}

void TfrmNote::placeHeaderLabel()
{
    int left = 8;
    if (m_this.Minimized)
        left = Edge + 4;
    if (!m_imgLock->isHidden())
        left = m_imgLock->geometry().right() + 1 + 4;
    if (!m_imgReminder->isHidden())
        left = m_imgReminder->geometry().right() + 1 + 4;
    const int right = m_imgPin->geometry().left() - 4;
    m_header->setGeometry(left, 1, std::max(0, right - left), 17);
}

void TfrmNote::connectChrome()
{
    for (TSkinPicture *title : {m_imgTop, m_imgTopLeft}) {
        connect(title, &TSkinPicture::pressed, this, &TfrmNote::startMove);
        connect(title, &TSkinPicture::moved, this, &TfrmNote::dragMove);
        connect(title, &TSkinPicture::released, this, [this] { m_titlePressed = m_manualDrag = false; });
    }
    connect(m_imgTop, &TSkinPicture::doubleClicked, this, [this] {
        // A locked note asks for its password instead; that dialog belongs
        // to the lock feature.
        if (!isLocked())
            NoteMinimizeNormalize();
    });
    connect(m_imgLeft, &TSkinPicture::pressed, this, [this] { startResize(Qt::LeftEdge); });
    connect(m_imgRight, &TSkinPicture::pressed, this, [this] { startResize(Qt::RightEdge); });
    connect(m_imgBottom, &TSkinPicture::pressed, this, [this] { startResize(Qt::BottomEdge); });
    connect(m_imgCorner, &TSkinPicture::pressed, this, [this] { startResize(Qt::BottomEdge | Qt::RightEdge); });
    connect(m_pbRightBottom, &TSkinPicture::pressed, this, [this] { startResize(Qt::BottomEdge | Qt::RightEdge); });
    connect(m_pbLeftBottom, &TSkinPicture::pressed, this, [this] { startResize(Qt::BottomEdge | Qt::LeftEdge); });
    connect(m_pbLeftTop, &TSkinPicture::pressed, this, [this] { startResize(Qt::TopEdge | Qt::LeftEdge); });
    connect(m_pbRightTop, &TSkinPicture::pressed, this, [this] { startResize(Qt::TopEdge | Qt::RightEdge); });
    connect(m_imgClose, &TSkinPicture::clicked, this, [this] {
        m_this.ClosedByUser = true;
        close();
    });
    connect(m_imgPin, &TSkinPicture::clicked, this, &TfrmNote::Pin);
    connect(m_imgPinDown, &TSkinPicture::clicked, this, &TfrmNote::Unpin);

    connect(m_editor, &TNoteEditor::pressedInText, this, [this](QMouseEvent *e, bool *) {
        const qint64 now = m_ctx.clock.monotonicMs();
        m_this.DragOnClick = m_activatedAtMs >= 0 && now - m_activatedAtMs < ActivationClickMs;
        m_activatedAtMs = -1;
        m_pressInTextToDrag = m_this.DragOnClick && e->button() == Qt::LeftButton;
        m_manualDrag = false;
        m_pressGlobal = e->globalPosition().toPoint();
    });
    connect(m_editor, &TNoteEditor::movedInText, this, [this](QMouseEvent *e, bool *handled) {
        if (m_manualDrag && (e->buttons() & Qt::LeftButton)) {
            move(e->globalPosition().toPoint() - m_dragOffset);
            *handled = true;
            return;
        }
        if (!m_pressInTextToDrag || !(e->buttons() & Qt::LeftButton))
            return;
        if ((e->globalPosition().toPoint() - m_pressGlobal).manhattanLength() < QApplication::startDragDistance())
            return;
        m_pressInTextToDrag = false;
        m_this.DragOnClick = false;
        *handled = true;
        m_dragOffset = m_pressGlobal - pos();
        move(e->globalPosition().toPoint() - m_dragOffset);
        if (!windowHandle() || !windowHandle()->startSystemMove())
            m_manualDrag = true;
    });
}

void TfrmNote::startMove(QMouseEvent *event)
{
    m_this.DragOnClick = false;
    if (event->button() != Qt::LeftButton)
        return;
    // The move starts once the pointer travels, so a double-click on the
    // title still reaches the note instead of the window system's move.
    m_titlePressed = true;
    m_manualDrag = false;
    m_pressGlobal = event->globalPosition().toPoint();
    m_dragOffset = m_pressGlobal - pos();
}

void TfrmNote::dragMove(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint global = event->globalPosition().toPoint();
    if (m_manualDrag) {
        move(global - m_dragOffset);
        return;
    }
    if (!m_titlePressed || (global - m_pressGlobal).manhattanLength() < QApplication::startDragDistance())
        return;
    m_titlePressed = false;
    // Catch up with the pointer first, so the note stays where it was
    // grabbed when the window system takes the move over.
    move(global - m_dragOffset);
    m_manualDrag = !(windowHandle() && windowHandle()->startSystemMove());
}

void TfrmNote::startResize(Qt::Edges edges)
{
    m_this.DragOnClick = false;
    if (m_this.Minimized)
        return;
    if (windowHandle())
        windowHandle()->startSystemResize(edges);
}

// --- Creation ---------------------------------------------------------------

TfrmNote *TfrmNote::CreateNewNote(TNoteContext &context, int groupId)
{
    auto *note = new TfrmNote(context, groupId, true);
    note->initNewNote();
    QMetaObject::invokeMethod(note, [note] { note->NoteNotify(3); }, Qt::QueuedConnection);
    return note;
}

TfrmNote *TfrmNote::CreateRestoredNote(TNoteContext &context, const QString &uniqueId)
{
    auto *note = new TfrmNote(context, 0, false);
    if (!note->initRestoredNote(uniqueId)) {
        context.records.SetWindowHandle(uniqueId, 0);
        context.data.NoteCreationDone = true;
        note->m_closing = true;
        delete note;
        return nullptr;
    }
    QMetaObject::invokeMethod(note, [note] { note->NoteNotify(3); }, Qt::QueuedConnection);
    return note;
}

bool TfrmNote::initNewNote()
{
    QDateTime madeAt;
    m_this.NoteID = m_ctx.records.MakeUniqueID(&madeAt);
    m_created = madeAt;

    const QRect panelScreen = m_ctx.host ? m_ctx.host->ControlPanelScreen() : QRect();
    const QRect screen = (QGuiApplication::screens().size() >= 2 && panelScreen.isValid()) ? panelScreen : primaryScreenRect();
    m_this.Deleted = m_this.Minimized = m_this.OnTop = m_this.Modified = false;
    m_ctx.data.CurrentNoteGroup = m_this.GroupID;

    if (!m_ctx.records.AppendNewNoteRow(m_this.NoteID, m_created, m_this.GroupID, m_handle))
        return false;
    m_loaded = true;

    ApplyGroup(m_this.GroupID, false);
    const std::optional<TGroupRecord> group = m_ctx.skins.groups().groupById(m_this.GroupID);
    const QSize size(NoteGeometry::GroupWidth(group ? group->Width : NoteGeometry::DefaultSide),
                     NoteGeometry::GroupHeight(group ? group->Height : NoteGeometry::DefaultSide));
    setNoteRect(QRect(NoteGeometry::CentredOn(screen, size), size));
    m_editor->setFocus();

    m_ctx.records.AdjustGroupMemberCount(m_this.GroupID, +1);
    if (group && group->StayOnTop)
        Pin();
    connect(m_editor->document(), &QTextDocument::contentsChanged, this, &TfrmNote::onTextChanged);
    return true;
}

bool TfrmNote::initRestoredNote(const QString &uniqueId)
{
    const std::optional<TNoteRow> row = m_ctx.records.ReadNoteRow(uniqueId);
    if (!row)
        return false;
    m_this.NoteID = row->UniqueID;
    m_this.GroupID = quint16(row->SkinID);
    m_ctx.data.CurrentNoteGroup = row->SkinID;
    m_lockData = row->LockData.trimmed();
    m_created = row->Created;

    m_this.Placement = NoteGeometry::RestoredRect(row->WP_L, row->WP_T, row->WP_R, row->WP_B, primaryScreenRect(), screenRects());
    if (!m_ctx.records.SetWindowHandle(m_this.NoteID, m_handle))
        return false;
    ApplyGroup(m_this.GroupID, false);

    QRect placement = m_this.Placement;
    if (row->Minimized) {
        m_this.Minimized = true;
        m_this.FullPlacement = QRect(placement.topLeft(), QSize(row->WPM_W > 0 ? row->WPM_W : placement.width(),
                                                                row->WPM_H > 0 ? row->WPM_H : NoteGeometry::DefaultSide));
        placement.setHeight(NoteGeometry::CollapsedHeight);
        setChromeCollapsed(true);
    }
    setNoteRect(placement);

    m_imgReminder->setVisible(row->HasTask);
    setLockedLook(isLocked());
    if (row->StayOnTop)
        Pin();

    // Shown at once with a short text while the note's own text loads.
    m_editor->setPlainText(LangText(QStringLiteral("labels"), QStringLiteral("LBL_NOTELOADINGDATA"), QStringLiteral("Loading data...")));
    show();
    loadDocumentData(row->RVFData);
    m_loaded = true;
    m_this.Modified = false;
    if (m_this.Minimized && !isLocked())
        m_header->setText(m_editor->firstItemText());
    m_editor->setFocus();
    connect(m_editor->document(), &QTextDocument::contentsChanged, this, &TfrmNote::onTextChanged);
    return true;
}

void TfrmNote::NoteNotify(int code)
{
    switch (code) {
    case 1:
        // The floating formatting toolbar belongs to the note's menus.
        break;
    case 2:
        m_imgReminder->hide();
        placeHeaderLabel();
        break;
    case 3:
        finishCreation();
        break;
    default:
        break;
    }
}

void TfrmNote::finishCreation()
{
    if (m_creationFinished)
        return;
    m_creationFinished = true;
    syncWindowHandle();
    if (m_isNew) {
        const int offset = m_ctx.data.NewNoteOffset;
        move(pos() + QPoint(offset, offset));
        m_ctx.data.NewNoteOffset = quint16(NoteGeometry::NextNewNoteOffset(offset));
        show();
        raise();
        activateWindow();
    }
    // Qt may still swap the native window right after the first showing.
    QTimer::singleShot(250, this, &TfrmNote::syncWindowHandle);
    m_ctx.data.NoteCreationDone = true;
}

// --- Group and looks --------------------------------------------------------

void TfrmNote::ApplyGroup(int groupId, bool change)
{
    m_ctx.skins.LoadNoteSkin(quint16(groupId));
    applyPictures();

    if (change && groupId != m_this.GroupID) {
        m_ctx.records.AdjustGroupMemberCount(m_this.GroupID, -1);
        m_ctx.records.AdjustGroupMemberCount(groupId, +1);
        m_ctx.records.SetNoteGroup(m_this.NoteID, groupId);
    }
    m_this.GroupID = quint16(groupId);

    const std::optional<TGroupRecord> group = m_ctx.skins.groups().groupById(groupId);
    if (group) {
        applyTypingStyle(group->FontName, group->FontSize, group->FontColor);
        QPalette pal = m_header->palette();
        pal.setColor(QPalette::WindowText, fromWindowsColor(group->FontColor));
        m_header->setPalette(pal);
    }
    const int transparency = group ? group->Transparency : 0;
    m_transparencyOn = transparency >= 1;
    m_this.InactiveAlpha = quint8(NoteGeometry::InactiveAlpha(transparency));
    if (!m_transparencyOn)
        setAlpha(255);

    if (testAttribute(Qt::WA_TranslucentBackground)) {
        m_ctx.skins.LoadShadowSkin(1);
        for (int i = 0; i < 12; ++i)
            m_shadowPieces[size_t(i)] = m_ctx.skins.shadowPieces()[size_t(i)];
        m_shadowPicture = QImage();
        updateShadow();
    }
    update();
}

void TfrmNote::applyPictures()
{
    const TSkinsAndGroupsData &s = m_ctx.skins;
    if (s.loadedNoteSkinId() == TSkinsAndGroupsData::NothingLoaded)
        return;
    const QColor paper = s.noteBackgroundColor();
    if (paper.isValid()) {
        QPalette pal = m_body->palette();
        pal.setColor(QPalette::Window, paper);
        m_body->setPalette(pal);
    }
    m_editor->setBodyPicture(s.noteImage(TNoteImage::Body));
    m_imgTop->setPictures(s.noteImage(TNoteImage::Top));
    m_imgBottom->setPictures(s.noteImage(TNoteImage::Bottom));
    m_imgLeft->setPictures(s.noteImage(TNoteImage::Left));
    m_imgRight->setPictures(s.noteImage(TNoteImage::Right));
    m_imgTopLeft->setPictures(s.noteImage(TNoteImage::TopLeft));
    m_imgTopRight->setPictures(s.noteImage(TNoteImage::TopRight));
    m_imgCorner->setPictures(s.noteImage(TNoteImage::Corner));
    m_imgClose->setPictures(s.noteImage(TNoteImage::Close), s.noteImage(TNoteImage::CloseHover));
    m_imgLock->setPictures(s.noteImage(TNoteImage::Lock), s.noteImage(TNoteImage::LockHover));
    m_imgReminder->setPictures(s.noteImage(TNoteImage::Reminder), s.noteImage(TNoteImage::ReminderHover));
    m_imgPin->setPictures(s.noteImage(TNoteImage::Pin), s.noteImage(TNoteImage::PinHover));
    m_imgPinDown->setPictures(s.noteImage(TNoteImage::PinDown), s.noteImage(TNoteImage::PinDownHover));
}

void TfrmNote::applyTypingStyle(const QString &fontName, int fontSize, int fontColor)
{
    QTextCharFormat format;
    if (!fontName.isEmpty())
        format.setFontFamilies({fontName});
    if (fontSize > 0)
        format.setFontPointSize(fontSize);
    format.setForeground(fromWindowsColor(fontColor));
    QFont base = m_editor->document()->defaultFont();
    if (!fontName.isEmpty())
        base.setFamilies({fontName});
    if (fontSize > 0)
        base.setPointSize(fontSize);
    m_editor->document()->setDefaultFont(base);
    QPalette pal = m_editor->palette();
    pal.setColor(QPalette::Text, fromWindowsColor(fontColor));
    m_editor->setPalette(pal);
    QTextCursor cursor = m_editor->textCursor();
    if (cursor.hasSelection())
        cursor.mergeCharFormat(format);
    else
        m_editor->mergeCurrentCharFormat(format);
}

void TfrmNote::setAlpha(int alpha)
{
    m_currentAlpha = alpha;
    // Without a compositor opacity does nothing but cost; notes stay opaque.
    if (m_ctx.compositing)
        setWindowOpacity(alpha / 255.0);
}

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

void TfrmNote::Pin()
{
    SetStayOnTop(true);
    m_imgPin->hide();
    m_imgPinDown->show();
    m_this.OnTop = true;
    m_this.DragOnClick = false;
}

void TfrmNote::Unpin()
{
    SetStayOnTop(false);
    m_imgPin->show();
    m_imgPinDown->hide();
    m_this.OnTop = false;
    m_this.DragOnClick = false;
}

bool TfrmNote::isLocked() const
{
    return m_lockData != QLatin1String("0");
}

bool TfrmNote::hasReminder() const
{
    return !m_imgReminder->isHidden();
}

QString TfrmNote::headerText() const
{
    return m_header->isHidden() ? QString() : m_header->text();
}

void TfrmNote::setLockedLook(bool locked)
{
    m_imgLock->setVisible(locked);
    m_header->setVisible(!locked && m_this.Minimized);
    m_editor->setEnabled(!locked && !m_this.Minimized);
    placeHeaderLabel();
}

void TfrmNote::setChromeCollapsed(bool collapsed)
{
    m_editor->setEnabled(!collapsed);
    m_editor->setVisible(!collapsed);
    for (QWidget *w : {static_cast<QWidget *>(m_imgBottom), static_cast<QWidget *>(m_imgCorner),
                       static_cast<QWidget *>(m_pbLeftTop), static_cast<QWidget *>(m_pbRightTop),
                       static_cast<QWidget *>(m_pbLeftBottom), static_cast<QWidget *>(m_pbRightBottom)})
        w->setVisible(!collapsed);
    applySizeLimits(collapsed);
    m_header->setVisible(collapsed && !isLocked());
    placeHeaderLabel();
}

void TfrmNote::NoteMinimizeNormalize()
{
    if (isLocked())
        return;
    if (!m_this.Minimized) {
        m_this.FullPlacement = noteRect();
        m_this.Minimized = true;
        setChromeCollapsed(true);
        resize(withMargins(QSize(noteRect().width(), NoteGeometry::CollapsedHeight)));
        m_header->setText(m_editor->firstItemText());
    } else {
        const int fullHeight = std::clamp(m_this.FullPlacement.height(), NoteGeometry::MinHeight, NoteGeometry::MaxHeight);
        m_this.Minimized = false;
        setChromeCollapsed(false);
        m_header->clear();
        resize(withMargins(QSize(noteRect().width(), fullHeight)));
        m_editor->setFocus();
    }
    update();
}

// --- Text -------------------------------------------------------------------

QByteArray TfrmNote::documentData() const
{
    return m_editor->document()->toHtml().toUtf8();
}

void TfrmNote::loadDocumentData(const QByteArray &data)
{
    const QSignalBlocker block(m_editor->document());
    if (data.isEmpty()) {
        m_editor->clear();
    } else {
        const QString text = QString::fromUtf8(data);
        if (Qt::mightBeRichText(text))
            m_editor->setHtml(text);
        else
            m_editor->setPlainText(text);
    }
    m_editor->document()->setModified(false);
    m_this.Modified = false;
}

bool TfrmNote::IsNoteEmpty() const
{
    if (hasReminder())
        return false;
    return m_editor->document()->isEmpty();
}

bool TfrmNote::LocateNoteRow() const
{
    return m_ctx.records.NoteRowExists(m_this.NoteID);
}

void TfrmNote::onTextChanged()
{
    if (!m_loaded)
        return;
    m_this.Modified = true;
    if (m_ctx.host)
        m_ctx.host->NoteTextChanged();
}

void TfrmNote::NoteSave()
{
    if (!m_this.Modified || m_this.Deleted || !LocateNoteRow())
        return;
    if (m_ctx.records.SaveNoteText(m_this.NoteID, documentData(), m_this.GroupID, m_this.OnTop))
        m_this.Modified = false;
}

void TfrmNote::SaveShortcut()
{
    if (!m_this.Modified || m_this.Deleted)
        return;
    if (m_ctx.records.SaveNoteText(m_this.NoteID, documentData()))
        m_this.Modified = false;
}

// --- Closing and deleting ---------------------------------------------------

int TfrmNote::NoteHide()
{
    m_this.ClosedByUser = false;
    const int result = IsNoteEmpty() ? 0 : 1;
    close();
    return result;
}

void TfrmNote::closeEvent(QCloseEvent *event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    m_closing = true;
    const bool wasOnTop = m_this.OnTop;

    if (m_loaded) {
        if (!m_this.ClosedByUser && IsNoteEmpty()) {
            DeleteNote();
        } else if (m_this.ClosedByUser && ((m_ctx.data.GeneralSettings.DeleteOnClose && !m_this.Deleted) || IsNoteEmpty())) {
            DeleteNote();
        }
        if (!m_this.Deleted && LocateNoteRow()) {
            TNoteCloseState state;
            const QRect note = noteRect();
            state.rect = m_this.Minimized ? QRect(note.topLeft(), QSize(note.width(), NoteGeometry::CollapsedHeight)) : note;
            state.minimized = m_this.Minimized;
            state.groupId = m_this.GroupID;
            state.stayOnTop = wasOnTop;
            state.fullHeight = m_this.FullPlacement.height();
            state.fullWidth = m_this.FullPlacement.width();
            if (m_this.Modified)
                state.text = documentData();
            if (m_ctx.records.WriteNoteOnClose(m_this.NoteID, state))
                m_this.Modified = false;
        }
    } else {
        m_ctx.records.SetWindowHandle(m_this.NoteID, 0);
    }
    event->accept();
    emit closedAndSaved();
}

void TfrmNote::DeleteNote()
{
    if (isLocked())
        return;
    const bool wasPinned = m_this.OnTop;
    if (wasPinned)
        Unpin();
    m_ctx.data.ActiveNoteWindow = m_handle;

    const bool empty = IsNoteEmpty();
    if (!m_this.ClosedByUser && !empty && m_ctx.data.GeneralSettings.ConfirmDelete) {
        const auto answer = QMessageBox::question(
            this, LangText(QStringLiteral("captions"), QStringLiteral("CPT_CONFIRM"), QStringLiteral("Confirm")),
            LangText(QStringLiteral("messages"), QStringLiteral("MSG_DELETENOTECONFIRM"),
                     QStringLiteral("Are you sure you want to delete this note?")),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes) {
            if (wasPinned)
                Pin();
            return;
        }
    }
    if (!LocateNoteRow())
        return;
    if (!empty)
        moveToRecycleBin();
    if (!m_ctx.records.DeleteNoteRow(m_this.NoteID))
        return;
    m_this.Deleted = true;
    if (!m_closing)
        close();
}

void TfrmNote::moveToRecycleBin()
{
    if (m_ctx.data.GeneralSettings.NotesToKeepInRecycleBin == 0)
        return;
    const QRect note = noteRect();
    const QRect rect = m_this.Minimized ? QRect(note.topLeft(), QSize(note.width(), NoteGeometry::CollapsedHeight)) : note;
    if (m_ctx.records.AddToRecycleBin(m_this.NoteID, m_this.GroupID, rect, documentData()))
        m_ctx.records.TrimRecycleBin();
}

void TfrmNote::HideAllNotes()
{
    if (m_ctx.host)
        m_ctx.host->HideNotes(QStringLiteral("ALL"), this);
}

void TfrmNote::HideOtherNotes()
{
    if (!m_ctx.host)
        return;
    m_ctx.records.SetDontHide(m_this.NoteID, true);
    m_ctx.host->HideNotes(QStringLiteral("ALL"), this);
    m_ctx.records.SetDontHide(m_this.NoteID, false);
}

void TfrmNote::HideThisGroup()
{
    if (m_ctx.host)
        m_ctx.host->HideNotes(QString::number(m_this.GroupID), this);
}

// --- Window events ----------------------------------------------------------

bool TfrmNote::eventFilter(QObject *watched, QEvent *event)
{
    // Qt may give the note a new native window (it does when a window's
    // format or flags change before it is first shown); the row and the
    // registry must keep pointing at the window that is really there.
    if (watched == windowHandle() && event->type() == QEvent::PlatformSurface
        && static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType() == QPlatformSurfaceEvent::SurfaceCreated) {
        QMetaObject::invokeMethod(this, &TfrmNote::syncWindowHandle, Qt::QueuedConnection);
    }
    if (watched == windowHandle() && event->type() == QEvent::Expose) {
        updateInputRegion();
        keepShownPlace();
    }
    return QWidget::eventFilter(watched, event);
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
    if (m_ctx.data.ActiveNoteWindow == old)
        m_ctx.data.ActiveNoteWindow = m_handle;
    if (!m_this.NoteID.isEmpty() && !m_this.Deleted && !m_closing)
        m_ctx.records.SetWindowHandle(m_this.NoteID, m_handle);
}

void TfrmNote::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || m_this.Deleted || m_closing)
        return;
    if (isActiveWindow())
        onActivated();
    else
        onDeactivated();
}

void TfrmNote::onActivated()
{
    syncWindowHandle();
    const quintptr previous = m_ctx.data.ActiveNoteWindow;
    if (previous != m_handle) {
        if (TfrmNote *other = NoteRegistry::find(previous))
            other->NoteNotify(1);
    }
    m_ctx.data.ActiveNoteWindow = m_handle;
    m_ctx.data.CurrentNoteGroup = m_this.GroupID;
    m_this.DragOnClick = false;
    m_activatedAtMs = m_ctx.clock.monotonicMs();
    if (m_transparencyOn)
        setAlpha(255);
}

void TfrmNote::onDeactivated()
{
    m_this.DragOnClick = false;
    m_activatedAtMs = -1;
    if (m_transparencyOn)
        setAlpha(m_this.InactiveAlpha);
}

void TfrmNote::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_body->setGeometry(rect().marginsRemoved(m_margins));
    layoutChrome();
    updateShadow();
    updateInputRegion();
}

void TfrmNote::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_shownAt = noteRect().topLeft();
    syncWindowHandle();
    updateShadow();
}

// A window manager that takes the note into a frame reports the note's
// position inside that frame (0,0); Qt then asks the X server where that is
// on the screen, and when the answer comes before the window manager has
// moved the new frame to its place (seen with openbox mapping many notes at
// once), Qt keeps the frame's first corner as the note's place. No later
// report corrects it, as the window never moved from where it asked to be.
// The window is at its place on the screen, but the note's geometry says
// 0,0: a close would store that, a drag or a resize would jump there. By the
// first exposure the window manager has placed the frame, so the place the
// note was shown at is put again, which the window manager confirms.
void TfrmNote::keepShownPlace()
{
    if (!m_shownAt || !windowHandle() || !windowHandle()->isExposed())
        return;
    const QPoint wanted = *m_shownAt;
    m_shownAt.reset();
    if (noteRect().topLeft() != wanted)
        move(wanted - QPoint(m_margins.left(), m_margins.top()));
}

// The shadow picture for the window's size.
void TfrmNote::updateShadow()
{
    if (m_margins.isNull())
        return;
    if (m_shadowPicture.size() != size() && !m_shadowPieces[0].isNull()) {
        m_shadowPicture = ShadowGeometry::SharedPicture(m_shadowPieces, size());
        update();
    }
}

// The pointer passes through the shadow to what lies below. The window
// manager copies the region to its frame only when it changes while the
// window is managed, so it is set whenever the window has been put on the
// screen, not before.
void TfrmNote::updateInputRegion()
{
    if (testAttribute(Qt::WA_TranslucentBackground) && windowHandle() && windowHandle()->isExposed())
        InputRegion::Set(windowHandle(), m_body->geometry());
}

void TfrmNote::applySizeLimits(bool collapsed)
{
    setMinimumSize(withMargins(QSize(NoteGeometry::MinWidth, collapsed ? NoteGeometry::CollapsedHeight : NoteGeometry::MinHeight)));
    setMaximumSize(withMargins(QSize(NoteGeometry::MaxWidth, NoteGeometry::MaxHeight)));
}

void TfrmNote::setShadowShown(bool shown)
{
    const QMargins wanted = shown && testAttribute(Qt::WA_TranslucentBackground) ? ShadowGeometry::Margins() : QMargins();
    if (wanted == m_margins)
        return;
    const QRect note = noteRect();
    // The limits are lifted first so that the new geometry is not clipped
    // by the old ones.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    m_margins = wanted;
    if (m_margins.isNull())
        m_shadowPicture = QImage();
    applySizeLimits(m_this.Minimized);
    setNoteRect(note);
    m_body->setGeometry(rect().marginsRemoved(m_margins));
    layoutChrome();
    updateShadow();
    updateInputRegion();
    update();
}

void TfrmNote::paintEvent(QPaintEvent *event)
{
    if (m_margins.isNull() || m_shadowPicture.isNull())
        return QWidget::paintEvent(event);
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.setClipRegion(event->region());
    p.drawImage(0, 0, m_shadowPicture);
}
