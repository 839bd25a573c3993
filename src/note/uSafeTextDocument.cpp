/*
 * Answers a document's requests for pictures and style sheets. loadResource() looks in its cache
 * first; otherwise resolve() tries an embedded data: image, then a compiled-in resource, then the
 * placeholder. Both kinds of picture are decoded by readImage() under one memory cap.
 */
#include "note/uSafeTextDocument.h"

#include <QBuffer>
#include <QColor>
#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QThread>

namespace {

bool onGuiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && app->thread() == QThread::currentThread();
}

QImage readImage(QIODevice &device)
{
    QImageReader reader(&device);
    reader.setAllocationLimit(TSafeTextDocument::MaxDecodedImageMegabytes);
    // Where the format tells its size up front, the cap is checked before decoding, at 4 bytes a
    // pixel: 4096 x 4096 is exactly 64 MB and passes, 4097 x 4096 does not. The product is 64-bit
    // so that large sizes do not overflow an int.
    const QSize size = reader.size();
    if (size.isValid()
        && qint64(size.width()) * size.height() * 4
                > qint64(TSafeTextDocument::MaxDecodedImageMegabytes) * 1024 * 1024)
        return {};
    return reader.read();
}

} // namespace

TSafeTextDocument::TSafeTextDocument(QObject *parent) : QTextDocument(parent) { }

// The copy starts with an empty m_loaded and resolves its pictures itself.
std::unique_ptr<TSafeTextDocument> TSafeTextDocument::copyOf(const QTextDocument &document)
{
    auto copy = std::make_unique<TSafeTextDocument>();
    copy->setDefaultFont(document.defaultFont());
    copy->setDefaultTextOption(document.defaultTextOption());
    copy->setIndentWidth(document.indentWidth());
    copy->setPageSize(document.pageSize());
    copy->setMetaInformation(QTextDocument::DocumentTitle,
                             document.metaInformation(QTextDocument::DocumentTitle));
    copy->setMetaInformation(QTextDocument::DocumentUrl,
                             document.metaInformation(QTextDocument::DocumentUrl));
    if (!document.isEmpty())
        QTextCursor(copy.get()).insertFragment(QTextDocumentFragment(&document));
    copy->rootFrame()->setFrameFormat(document.rootFrame()->frameFormat());
    return copy;
}

QImage TSafeTextDocument::dataImage(const QUrl &url)
{
    if (url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) != 0)
        return {};
    // data:[<media type>][;base64],<data>
    const QByteArray body = url.path(QUrl::FullyEncoded).toLatin1();
    // The body is still percent-encoded, so an escaped comma in the header is not taken for the
    // separator.
    const qsizetype comma = body.indexOf(',');
    if (comma < 0)
        return {};
    const QByteArray header = body.left(comma).trimmed().toLower();
    const QByteArray encoded = body.mid(comma + 1);
    const bool base64 = header.endsWith(";base64");
    // Refused before anything is decoded: the text size bounds the result.
    const qsizetype bound = base64 ? encoded.size() / 4 * 3 : encoded.size();
    // Four base64 characters give at most 3 bytes. Padding can lift the bound above the true size:
    // a picture of exactly 16777216 bytes has a bound of 16777218, hence the 3 spare bytes. The
    // exact size is checked after decoding.
    if (bound > MaxDataImageBytes + 3)
        return {};
    // Percent escapes go first, because the base64 characters +, / and = may themselves be
    // escaped.
    QByteArray payload = QByteArray::fromPercentEncoding(encoded);
    if (base64)
        payload = QByteArray::fromBase64(payload);
    if (payload.isEmpty() || payload.size() > MaxDataImageBytes)
        return {};
    QBuffer buffer(&payload);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    return readImage(buffer);
}

QImage TSafeTextDocument::placeholder()
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(QColor(128, 128, 128, 160));
    // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so 15 x 15
    // fills the 16 x 16 picture to its edge.
    p.drawRect(image.rect().adjusted(0, 0, -1, -1));
    return image;
}

QVariant TSafeTextDocument::loadResource(int type, const QUrl &name)
{
    const auto known = m_loaded.constFind(name);
    if (known != m_loaded.constEnd())
        return *known;
    const QVariant value = resolve(type, name);
    m_loaded.insert(name, value);
    return value;
}

QVariant TSafeTextDocument::resolve(int type, const QUrl &name) const
{
    if (type != QTextDocument::ImageResource) {
        // Style sheets and anything else named by the text: an empty one.
        // Never an invalid value, which would let Qt look further.
        return QVariant(QString());
    }
    QImage image = dataImage(name);
    if (image.isNull()) {
        // The program's own compiled-in pictures (":/..." or qrc:/...).
        QString resource;
        // qrc:/a.png has the path /a.png and becomes :/a.png, the form QFile opens as a resource.
        // An ordinary path or a file: URL leaves the string empty, and no file is opened.
        if (name.scheme().compare(QLatin1String("qrc"), Qt::CaseInsensitive) == 0)
            resource = u':' + name.path();
        else if (name.scheme().isEmpty() && name.path().startsWith(QLatin1String(":/")))
            resource = name.path();
        if (!resource.isEmpty()) {
            QFile file(resource);
            if (file.open(QIODevice::ReadOnly))
                image = readImage(file);
        }
    }
    // A null picture would make Qt's image handler load the name from disk
    // itself: whatever is not shown gets the placeholder.
    if (image.isNull())
        image = placeholder();
    // Pixmaps on the user-interface thread, as the layout wants them there;
    // images elsewhere, where pixmaps cannot exist.
    if (onGuiThread())
        return QPixmap::fromImage(image);
    return image;
}
