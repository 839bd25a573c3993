#pragma once

#include <QHash>
#include <QImage>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>

#include <memory>

// The document behind every view of a note's rich text: the note window, the
// recycle bin's preview, printing, the search and the reminder's e-mail.
//
// QTextDocument reads whatever an image or style sheet reference names: a
// plain path, a file: URL, even /dev/zero or a FIFO (and QTextImageHandler
// loads the path itself when the document returns nothing). A note's text
// comes from pasting, restored backups and imported files, so such a
// reference would freeze the program or fill its memory at every start.
// This document reads nothing from outside: embedded data: images up to a
// cap, and the program's own compiled-in resources. Anything else shows as a
// small placeholder and stays in the text exactly as it was.
class TSafeTextDocument : public QTextDocument
{
    Q_OBJECT
public:
    // The largest embedded picture taken, counted after base64 decoding.
    static constexpr qsizetype MaxDataImageBytes = 16 * 1024 * 1024;
    // The most memory one decoded picture may take (a 4096 x 4096 photo):
    // a few kilobytes of PNG can unpack to gigabytes.
    static constexpr int MaxDecodedImageMegabytes = 64;

    explicit TSafeTextDocument(QObject *parent = nullptr);

    // A copy of the document's text and page settings that is again a
    // TSafeTextDocument: QTextDocument::clone() makes a plain QTextDocument,
    // which reads files.
    static std::unique_ptr<TSafeTextDocument> copyOf(const QTextDocument &document);

    // The picture of a data: URL; a null image for any other URL, a
    // malformed one or one over the caps.
    static QImage dataImage(const QUrl &url);

    // What a picture that is not shown looks like: a small empty frame.
    static QImage placeholder();

protected:
    QVariant loadResource(int type, const QUrl &name) override;

private:
    QVariant resolve(int type, const QUrl &name) const;

    // Every reference is looked at once: the layout asks again at each paint.
    QHash<QUrl, QVariant> m_loaded;
};
