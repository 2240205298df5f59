/*
 * Builds and reads the byte strings that the two ends of the link exchange. A start checks the
 * greeting with greetingAccepted, sends a line from shortRequest or openRequest, and hands the
 * reply to readAnswer. The server feeds what it receives to a LineReader, and the queue later
 * passes the finished line to parseRequest. Between those two the line is Latin-1 text, one
 * character per byte, so file name bytes survive until they are decoded.
 */
#include "shell/core/link/IpcProtocol.h"
#include "foundation/settings/Version.h"

#include <QFile>

namespace {

// The longest run of pieces tried as one file name.
constexpr int kMaxJoinedPieces = 8;

// Tries the shortest join first, up to eight pieces including the first. With "/a/x" and "y.mpn",
// where only "/a/x,y.mpn" is a file, the result is that one name. A piece that no join turns into
// a file is kept as it is.
QStringList rejoinPieces(const QStringList& pieces, const std::function<bool(const QString&)>& isFile)
{
    QStringList out;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (!isFile || isFile(pieces[i])) {
            out << pieces[i];
            continue;
        }
        QString joined = pieces[i];
        qsizetype found = -1;
        for (qsizetype j = i + 1; j < pieces.size() && j - i < kMaxJoinedPieces; ++j) {
            joined += QLatin1Char(',') + pieces[j];
            if (isFile(joined)) {
                found = j;
                break;
            }
        }
        if (found < 0) {
            out << pieces[i];
        } else {
            out << joined;
            i = found;
        }
    }
    return out;
}

} // namespace

namespace ipc {

QString serverTag(bool beta)
{
    return QStringLiteral("TSserver%1 1.0").arg(beta ? QStringLiteral(" Beta") : QString());
}

QString greeting(bool beta)
{
    return QStringLiteral("Tessellan %1.%2 (%3)\n")
        .arg(Version::s_majorRevision)
        .arg(Version::s_minorRevision)
        .arg(serverTag(beta));
}

QByteArray shortRequest(const QString& word)
{
    return QByteArray(clientTag) + ',' + word.toLatin1() + '\n';
}

QByteArray openRequest(unsigned mode, const QStringList& files)
{
    QByteArray line = QByteArray(clientTag) + ",open," + QByteArray::number(mode) + ',';
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (i)
            line += ',';
        line += QFile::encodeName(files[i]);
    }
    return line + '\n';
}

bool greetingAccepted(const QByteArray& text, bool beta)
{
    // The beta word sits inside the tag, so "TSserver Beta 1.0" does not contain "TSserver 1.0"
    // and neither kind of build accepts the other.
    return text.contains('\n') && QString::fromLatin1(text).contains(serverTag(beta));
}

Answer readAnswer(const QByteArray& bytes)
{
    const qsizetype end = bytes.indexOf('\n');
    if (end < 0)
        return Answer::None;
    // Keeps the line feed, because the answer constants end in one.
    const QByteArray line = bytes.left(end + 1);
    if (line == takenAnswer)
        return Answer::Taken;
    if (line == refusedAnswer)
        return Answer::Refused;
    return Answer::None;
}

LineReader::State LineReader::feed(const QByteArray& bytes)
{
    // Done and Dropped are final; later bytes change nothing.
    if (m_state != More)
        return m_state;
    m_text += bytes;
    if (m_text.size() > maxRequestBytes) {
        m_text.clear();
        return m_state = Dropped;
    }
    const qsizetype tagLength = qsizetype(qstrlen(clientTag));
    // Fewer bytes than the tag prove nothing yet, so the test waits for more and then runs once.
    if (!m_tagTested && m_text.size() >= tagLength) {
        if (!m_text.startsWith(clientTag)) {
            m_text.clear();
            return m_state = Dropped;
        }
        m_tagTested = true;
    }
    if (m_text.contains('\n')) {
        m_text.replace("\n", "");
        return m_state = Done;
    }
    return m_state;
}

QString LineReader::line() const
{
    return m_state == Done ? QString::fromLatin1(m_text) : QString();
}

Request parseRequest(const QString& line, const std::function<bool(const QString&)>& isFile)
{
    Request r;
    QStringList fields = line.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (fields.size() < 2)
        return r;
    fields.removeFirst(); // the tag, already tested by the server
    const QString command = fields.takeFirst();
    if (command == QLatin1String("notify")) {
        r.kind = Request::Notify;
        return r;
    }
    if (command != QLatin1String("open") || fields.isEmpty())
        return r;
    bool ok = false;
    r.mode = fields.takeFirst().toUInt(&ok);
    // An unreadable mode counts as 0, a plain open.
    if (!ok)
        r.mode = 0;
    QStringList names;
    // toLatin1 restores the bytes that encodeName produced.
    for (const QString& f : fields)
        names << QFile::decodeName(f.toLatin1());
    r.files = rejoinPieces(names, isFile);
    r.kind = Request::Open;
    return r;
}

} // namespace ipc
