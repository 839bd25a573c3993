#include "note/uNoteEditor.h"

#include "note/uNoteLinks.h"
#include "note/uSafeTextDocument.h"
#include "platform/uShellExecThr.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>

#include <deque>

namespace {
// Notes of one group mostly have one size: they share one stretched copy of
// their paper instead of holding one each.
QImage stretchedPaper(const QImage &paper, const QSize &size, qreal ratio)
{
    struct Key
    {
        qint64 paper;
        QSize size;
        qreal ratio;
    };
    struct Entry
    {
        Key key;
        QImage image;
    };
    static std::deque<Entry> recent;
    constexpr std::size_t Kept = 8;
    for (const Entry &e : recent) {
        if (e.key.paper == paper.cacheKey() && e.key.size == size && e.key.ratio == ratio)
            return e.image;
    }
    // An opaque paper stays opaque: the backing store copies it instead of
    // blending it.
    const QImage::Format format =
            paper.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    QImage image = paper.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                           .convertToFormat(format);
    image.setDevicePixelRatio(ratio);
    recent.push_front({ { paper.cacheKey(), size, ratio }, image });
    if (recent.size() > Kept)
        recent.pop_back();
    return image;
}
} // namespace

TNoteEditor::TNoteEditor(QWidget *parent) : QTextEdit(parent)
{
    setObjectName(QStringLiteral("RichViewEdit"));
    // Pictures named by the text are never read from disk or the network.
    setDocument(new TSafeTextDocument(this));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setViewportMargins(0, 0, 0, 4);
    setAcceptRichText(true);
    setTabChangesFocus(false);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    // The paper is drawn by paintEvent; the palette must not paint over it.
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    setPalette(pal);
    document()->setDocumentMargin(4);
    // Hover moves too, for the hand over links.
    viewport()->setMouseTracking(true);
}

void TNoteEditor::setBodyPicture(const QImage &body)
{
    m_body = body;
    m_bodyScaled = QImage();
    viewport()->update();
}

const QImage &TNoteEditor::scaledBodyPicture()
{
    // Stretching the paper on every paint cost more than the rest of the
    // note's paint together; the stretched copy is made once per size.
    const qreal ratio = viewport()->devicePixelRatioF();
    const QSize size = (QSizeF(viewport()->size()) * ratio).toSize();
    if (m_bodyScaled.size() != size || m_bodyScaled.devicePixelRatio() != ratio)
        m_bodyScaled = stretchedPaper(m_body, size, ratio);
    return m_bodyScaled;
}

QString TNoteEditor::firstItemText() const
{
    const QTextBlock block = document()->firstBlock();
    if (!block.isValid())
        return {};
    const QTextBlock::iterator it = block.begin();
    if (it.atEnd())
        return {};
    const QTextFragment fragment = it.fragment();
    if (!fragment.isValid() || fragment.charFormat().isImageFormat())
        return {};
    return fragment.text();
}

void TNoteEditor::paintEvent(QPaintEvent *event)
{
    if (!m_body.isNull()) {
        const QImage &paper = scaledBodyPicture();
        QPainter p(viewport());
        p.drawImage(QPoint(0, 0), paper);
    }
    QTextEdit::paintEvent(event);
}

void TNoteEditor::mousePressEvent(QMouseEvent *event)
{
    bool handled = false;
    emit pressedInText(event, &handled);
    m_pressTaken = handled;
    if (!handled)
        QTextEdit::mousePressEvent(event);
}

void TNoteEditor::mouseMoveEvent(QMouseEvent *event)
{
    bool handled = false;
    emit movedInText(event, &handled);
    if (!handled)
        QTextEdit::mouseMoveEvent(event);
    updatePointer(event->position().toPoint());
}

void TNoteEditor::updatePointer(const QPoint &position)
{
    // Over a link the hand while the note is active; an inactive note shows
    // the arrow there, as a first click only activates it.
    Qt::CursorShape shape = Qt::IBeamCursor;
    if (!anchorAt(position).isEmpty())
        shape = isActiveWindow() ? Qt::PointingHandCursor : Qt::ArrowCursor;
    if (viewport()->cursor().shape() != shape)
        viewport()->setCursor(shape);
}

void TNoteEditor::changeEvent(QEvent *event)
{
    QTextEdit::changeEvent(event);
    // The pointer resting on a link follows the note's activation.
    if (event->type() == QEvent::ActivationChange && viewport()->underMouse())
        updatePointer(viewport()->mapFromGlobal(QCursor::pos()));
}

void TNoteEditor::mouseReleaseEvent(QMouseEvent *event)
{
    QTextEdit::mouseReleaseEvent(event);
    const bool taken = m_pressTaken;
    m_pressTaken = false;
    if (taken || event->button() != Qt::LeftButton || textCursor().hasSelection())
        return;
    const QString tag = anchorAt(event->position().toPoint());
    if (tag.isEmpty())
        return;
    emit linkClicked(tag);
    TShellExecuteThread::start(tag, TShellExecuteMode::Open, m_prompt);
}

void TNoteEditor::keyPressEvent(QKeyEvent *event)
{
    if (isReadOnly()) {
        QTextEdit::keyPressEvent(event);
        return;
    }
    const int key = event->key();
    const QString text = event->text();
    const bool plainKey =
            !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (plainKey
        && (enter || key == Qt::Key_Tab || text == QLatin1String(" ") || text == QLatin1String(",")
            || text == QLatin1String(";"))) {
        QTextCursor cursor = textCursor();
        NoteLinks::LinkWordBeforeCaret(cursor, true);
        NoteLinks::EndLinkTyping(cursor, !enter);
        setTextCursor(cursor);
        emit wordDelimiterTyped();
    }

    // A link whose text is being typed over keeps its target in step.
    std::optional<NoteLinks::TLinkRun> before;
    const bool edits = key == Qt::Key_Backspace || key == Qt::Key_Delete
            || (plainKey && !text.isEmpty() && text.at(0).isPrint());
    if (edits && !textCursor().hasSelection()) {
        const int caret = textCursor().position();
        before = NoteLinks::LinkRunAt(document(), key == Qt::Key_Delete ? caret + 1 : caret);
    }
    QTextEdit::keyPressEvent(event);
    if (before) {
        QTextCursor cursor = textCursor();
        NoteLinks::LinkTextEdited(cursor, *before);
        setTextCursor(cursor);
    }
}

bool TNoteEditor::canInsertFromMimeData(const QMimeData *source) const
{
    // A clipboard with only a picture has nothing a note can keep: Paste is
    // not offered for it.
    return source->hasHtml() || (source->hasText() && !source->text().isEmpty())
            || QTextEdit::canInsertFromMimeData(source);
}

void TNoteEditor::insertFromMimeData(const QMimeData *source)
{
    // Rich text (from a note, a browser, a word processor) is inserted as it
    // is; addresses are looked for only in plain text.
    const bool rich = source->hasHtml() || source->hasFormat(QStringLiteral("text/rtf"))
            || source->hasFormat(QStringLiteral("application/rtf"))
            || source->hasFormat(QStringLiteral("application/x-qrichtext"));
    if (rich || !source->hasText()) {
        QTextEdit::insertFromMimeData(source);
        return;
    }
    QTextCursor cursor = textCursor();
    NoteLinks::PasteWithLinks(cursor, source->text());
    setTextCursor(cursor);
    ensureCursorVisible();
}
