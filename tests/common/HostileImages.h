#pragma once

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QImage>
#include <QTcpServer>
#include <QtTest>

#include <sys/stat.h>

// Picture references a note's text can hold (from pasting, a restored backup
// or an imported file) and that must never be read, next to the embedded
// pictures that must show. Everything the references name is real: a FIFO
// nobody writes to, /dev/zero, a red picture file and a red style sheet, a
// listening HTTP port on 127.0.0.1.
class HostileImages
{
public:
    explicit HostileImages(const QString &folder) : m_folder(folder)
    {
        QDir().mkpath(folder);
        red(40, 30).save(folder + QStringLiteral("/red.png"));
        QFile css(folder + QStringLiteral("/red.css"));
        if (css.open(QIODevice::WriteOnly))
            css.write("p, td { background-color: #ff0000; }\n");
        ::mkfifo(QFile::encodeName(folder + QStringLiteral("/pipe.png")).constData(), 0600);
        m_server.listen(QHostAddress::LocalHost);
    }

    static QImage red(int w, int h)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(QColor(255, 0, 0));
        return image;
    }

    static QByteArray redPng(int w = 40, int h = 30)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        red(w, h).save(&buffer, "PNG");
        return bytes;
    }

    static QString dataUrl(const QByteArray &bytes)
    {
        return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
    }

    // The reference for a kind of source:
    //   zero      /dev/zero              fifo      a FIFO nobody writes to
    //   path      a picture file's path  file      the same as a file: URL
    //   http      an http URL on 127.0.0.1
    //   css       a style sheet file's path         cssfifo   the FIFO as one
    //   oversize  a data: picture above the size cap (valid, padded)
    //   data      a small data: picture
    QString source(const QString &kind) const
    {
        if (kind == QLatin1String("zero"))
            return QStringLiteral("/dev/zero");
        if (kind == QLatin1String("fifo") || kind == QLatin1String("cssfifo"))
            return m_folder + QStringLiteral("/pipe.png");
        if (kind == QLatin1String("path"))
            return m_folder + QStringLiteral("/red.png");
        if (kind == QLatin1String("file"))
            return QUrl::fromLocalFile(m_folder + QStringLiteral("/red.png")).toString();
        if (kind == QLatin1String("http"))
            return QStringLiteral("http://127.0.0.1:%1/red.png").arg(m_server.serverPort());
        if (kind == QLatin1String("css"))
            return m_folder + QStringLiteral("/red.css");
        if (kind == QLatin1String("oversize")) {
            // PNG readers stop at the end chunk: without the cap the padding
            // would not keep the picture from showing.
            QByteArray png = redPng();
            png.append(QByteArray(16 * 1024 * 1024 + 1 - png.size() + 1, '\0'));
            return dataUrl(png);
        }
        if (kind == QLatin1String("data"))
            return dataUrl(redPng());
        return {};
    }

    // Note text that refers to the source in the way the row names:
    // img, stylesheet (a <link>), background (a table's background).
    QString html(const QString &how, const QString &kind) const
    {
        const QString src = source(kind).toHtmlEscaped();
        if (how == QLatin1String("stylesheet"))
            return QStringLiteral("<html><head><link rel=\"stylesheet\" type=\"text/css\" "
                                  "href=\"%1\"></head><body><p>styled text</p></body></html>")
                    .arg(src);
        if (how == QLatin1String("background"))
            return QStringLiteral("<table background=\"%1\" width=\"100%\"><tr><td>cell"
                                  "<br>cell<br>cell</td></tr></table>")
                    .arg(src);
        return QStringLiteral("<p>picture <img src=\"%1\"> here</p>").arg(src);
    }

    // The rows every view of a note's text is tested with. The oversize
    // picture (over 22 MB of text) costs most of a minute on a busy machine:
    // the cap is one piece of code, tested once through the note window.
    static void addRows(bool withOversize = false)
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("shown");
        QTest::newRow("img /dev/zero") << "img"
                                       << "zero" << false;
        QTest::newRow("img FIFO") << "img"
                                  << "fifo" << false;
        QTest::newRow("img plain path") << "img"
                                        << "path" << false;
        QTest::newRow("img file URL") << "img"
                                      << "file" << false;
        QTest::newRow("img http URL") << "img"
                                      << "http" << false;
        if (withOversize)
            QTest::newRow("img oversize data") << "img"
                                               << "oversize" << false;
        QTest::newRow("img small data") << "img"
                                        << "data" << true;
        QTest::newRow("style sheet file") << "stylesheet"
                                          << "css" << false;
        QTest::newRow("style sheet FIFO") << "stylesheet"
                                          << "cssfifo" << false;
        QTest::newRow("table background file") << "background"
                                               << "path" << false;
        QTest::newRow("table background FIFO") << "background"
                                               << "fifo" << false;
    }

    // Pixels of the red the fixtures use; a picture or style sheet that was
    // read shows up as such.
    static int redPixels(const QImage &shot)
    {
        const QImage image = shot.convertToFormat(QImage::Format_RGB32);
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if (qRed(line[x]) > 200 && qGreen(line[x]) < 60 && qBlue(line[x]) < 60)
                    ++count;
            }
        }
        return count;
    }

    // Whether anything connected to the HTTP port.
    bool httpAsked() const { return m_server.hasPendingConnections(); }

private:
    QString m_folder;
    QTcpServer m_server;
};
