// Writes a PDF manual from help pages: a title page, then each page in the
// order given, each on a new sheet, links back to the contents left out.
//
//   manualwriter OUTPUT.pdf "Title" "Subtitle" PAGE.htm [PAGE.htm ...]
#include "foundation/io/SafeFile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextDocument>
#include <cstdio>

namespace {

// The body of a help page without its way back to the contents.
QString bodyOf(const QString& html)
{
    QString body = html;
    const QRegularExpression around(QStringLiteral("(?is)^.*<body[^>]*>(.*)</body>.*$"));
    const QRegularExpressionMatch m = around.match(body);
    if (m.hasMatch())
        body = m.captured(1);
    // A page in a folder of its own links back one folder up.
    body.remove(QRegularExpression(QStringLiteral("(?is)<p>\\s*<a href=\"(\\.\\./)?index\\.htm\">[^<]*</a>\\s*</p>")));
    return body;
}

QString manualHtml(const QString& title, const QString& subtitle, const QStringList& pages, QString* error)
{
    QString html = QStringLiteral("<html><body><h1 align=\"center\">%1</h1><p align=\"center\">%2</p>")
                       .arg(title.toHtmlEscaped(), subtitle.toHtmlEscaped());
    for (const QString& page : pages) {
        QFile f(page);
        if (!f.open(QIODevice::ReadOnly)) {
            *error = page + QStringLiteral(": ") + f.errorString();
            return {};
        }
        html += QStringLiteral("<div style=\"page-break-before: always\">") + bodyOf(QString::fromUtf8(f.readAll()))
                + QStringLiteral("</div>");
    }
    return html + QStringLiteral("</body></html>");
}

QByteArray pdfOf(const QString& html, const QString& title)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Tessellan"));
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(300);
        QTextDocument doc;
        doc.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 11));
        doc.setHtml(html);
        doc.print(&writer);
    }
    return buffer.data();
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 2 && (args[1] == QLatin1String("--help") || args[1] == QLatin1String("-h"))) {
        std::printf("usage: manualwriter OUTPUT.pdf TITLE SUBTITLE PAGE.htm [PAGE.htm ...]\n");
        return 0;
    }
    if (args.size() < 5) {
        std::fprintf(stderr, "usage: manualwriter OUTPUT.pdf TITLE SUBTITLE PAGE.htm [PAGE.htm ...]\n");
        return 2;
    }
    QString error;
    const QStringList pages = args.mid(4);
    const QString html = manualHtml(args[2], args[3], pages, &error);
    if (html.isEmpty()) {
        std::fprintf(stderr, "manualwriter: %s\n", qPrintable(error));
        return 1;
    }
    SafeFile out(args[1], pages);
    if (!out.open() || !out.write(pdfOf(html, args[2])) || !out.commit()) {
        std::fprintf(stderr, "manualwriter: %s: %s\n", qPrintable(args[1]), qPrintable(out.errorString()));
        return 1;
    }
    return 0;
}
