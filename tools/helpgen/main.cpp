// Renders README.md into the HTML help that ships with the program:
//   helpgen README.md help.html
// Links and pictures keep their relative addresses; the build puts the
// pictures beside the page in the same layout.

#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTextDocument>

#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: helpgen README.md help.html\n");
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "helpgen: cannot read %s\n", argv[1]);
        return 1;
    }
    QTextDocument document;
    document.setMarkdown(QString::fromUtf8(in.readAll()), QTextDocument::MarkdownDialectGitHub);
    QString html = document.toHtml();
    // A title for the browser's tab and a readable line length.
    html.replace(QStringLiteral("<head>"),
                 QStringLiteral("<head><title>QZ7 DudodiRedur Help</title>"
                                "<meta name=\"viewport\" content=\"width=device-width\" />"));
    html.replace(QStringLiteral("</style>"),
                 QStringLiteral("body { max-width: 50em; margin: 1em auto; padding: 0 1em;"
                                " font-family: sans-serif; line-height: 1.4; }\n"
                                "img { max-width: 100%; }\n</style>"));
    // The editor's own font (a small point size) would win over the browser's.
    html.replace(QRegularExpression(QStringLiteral("<body style=\"[^\"]*\">")),
                 QStringLiteral("<body>"));
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(html.toUtf8()) < 0
        || !out.flush()) {
        std::fprintf(stderr, "helpgen: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
