/*
 * Builds an upload's text body, the encoded trace followed by a separator and KEY=value lines, and
 * looks up the address in the settings.
 */
#include "machine/card/TraceUpload.h"

#include "foundation/settings/QelSettings.h"
#include "machine/card/TraceFileHeader.h"
#include "machine/card/WebCode.h"

#include <QCoreApplication>

namespace {

QByteArray oneLine(QByteArray text)
{
    text.replace('\r', ' ');
    text.replace('\n', ' ');
    return text;
}

} // namespace

QByteArray traceRequestBody(const QByteArray& trace, const TraceFileHeader* header, const QString& note,
                            int major, int minor)
{
    // qCompress puts the uncompressed length in four bytes before the zlib data, and they are
    // encoded with it.
    QByteArray body = WebCode::encode(qCompress(trace), 72);
    body += "--\n";
    if (header) {
        // Holds the longest text, 64 characters, and its zero; each getter overwrites it after
        // oneLine has copied the previous text.
        char buf[65];
        body += "SN=" + oneLine(header->getSerial(buf, 24)) + "\n";
        body += "FW=" + oneLine(header->getVersion(buf, 20)) + "\n";
        body += "DESC=" + oneLine(header->getDescription(buf, 64)) + "\n";
    } else {
        body += "SN=Unknown\nFW=Unknown\nDESC=None\n";
    }
    // The minor number is padded to three digits: 2 and 7 give GUI=2.007.
    body += QCoreApplication::translate("SendTraceDialog", "GUI=%1.%2\n")
                .arg(major)
                .arg(minor, 3, 10, QLatin1Char('0'))
                .toLatin1();
    // A note of nothing but whitespace adds no line.
    const QString trimmed = note.trimmed();
    if (!trimmed.isEmpty())
        body += "NOTE=" + oneLine(trimmed.toLatin1()) + "\n";
    return body;
}

QUrl traceUploadUrl()
{
    const QString value = QelSettings().readEntry(QString::fromLatin1(kTraceUploadUrlKey),
                                                  QStringLiteral("https://support.tessellan.com/cgi-bin/macherror.cgi"));
    return QUrl(value);
}
