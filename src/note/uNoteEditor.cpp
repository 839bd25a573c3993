#include "uNoteEditor.h"

#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>

TNoteEditor::TNoteEditor(QWidget *parent) : QTextEdit(parent)
{
    setObjectName(QStringLiteral("RichViewEdit"));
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
}

void TNoteEditor::setBodyPicture(const QImage &body)
{
    m_body = body;
    viewport()->update();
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
        QPainter p(viewport());
        p.drawImage(viewport()->rect(), m_body);
    }
    QTextEdit::paintEvent(event);
}

void TNoteEditor::mousePressEvent(QMouseEvent *event)
{
    bool handled = false;
    emit pressedInText(event, &handled);
    if (!handled)
        QTextEdit::mousePressEvent(event);
}

void TNoteEditor::mouseMoveEvent(QMouseEvent *event)
{
    bool handled = false;
    emit movedInText(event, &handled);
    if (!handled)
        QTextEdit::mouseMoveEvent(event);
}

bool TNoteEditor::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasHtml() || source->hasText() || source->hasFormat(QStringLiteral("text/rtf"))
            || QTextEdit::canInsertFromMimeData(source);
}
