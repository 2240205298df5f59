/*
 * Moves one card file to a web address in two phases, both driven by the Qt event loop. A file is
 * set first, then start() resets the counters and calls update(), which starts a zero-interval
 * timer. Each timer event opens the file or reads one small piece, then calls update() again. Once
 * the bytes read reach the expected size, update() closes the file and posts the request, and the
 * reply's signals lead back into update(). An error ends either phase, and changed() tells
 * listeners of each step.
 */
#include "machineroads/upload/TraceSender.h"

#include "foundation/settings/Version.h"
#include "machine/card/TraceUpload.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimerEvent>

#include <cmath>
#include <cstring>

namespace {
constexpr int kStep = 240;
constexpr int kUnknownLimit = 4 << 20;
} // namespace

// Errors without a case of their own, a timeout among them, give 901.
int traceTransferError(int e)
{
    switch (QNetworkReply::NetworkError(e)) {
    case QNetworkReply::HostNotFoundError:
        return 902;
    case QNetworkReply::ConnectionRefusedError:
        return 903;
    case QNetworkReply::RemoteHostClosedError:
        return 904;
    case QNetworkReply::ProtocolFailure:
        return 905;
    case QNetworkReply::OperationCanceledError:
        return 907;
    default:
        return 901;
    }
}

TraceSender::TraceSender(QObject* parent) : QObject(parent), m_url(traceUploadUrl())
{
}

TraceSender::~TraceSender()
{
    cancel();
}

void TraceSender::setFile(int address, const file_info& info)
{
    m_address = address;
    m_info = info;
    m_header.reset();
}

void TraceSender::setFile(int address)
{
    // When the lookup fails, start() leaves m_error as it is, so update() reports the failure
    // without opening the file.
    file_info info{};
    const int rc = flash_stat(address, &info);
    if (rc != 0)
        m_error = rc;
    setFile(address, info);
}

QString TraceSender::name() const
{
    // The length is bounded because a name that fills the field has no terminating zero.
    return QString::fromLatin1(m_info.name, int(strnlen(m_info.name, sizeof m_info.name)));
}

QString TraceSender::description() const
{
    if (!m_header)
        return QString();
    char buf[65];
    return QString::fromLatin1(m_header->getDescription(buf, 64));
}

void TraceSender::start()
{
    m_read = 0;
    m_sent = 0;
    m_toSend = -1;
    m_done = false;
    m_expected = int(m_info.size);
    m_body.clear();
    update();
}

void TraceSender::cancel()
{
    if (m_timer) {
        killTimer(m_timer);
        m_timer = 0;
    }
    closeFile();
    if (m_reply) {
        // abort() emits finished(), so the member is cleared and the signals disconnected first;
        // otherwise the handler would run during the cancel.
        QNetworkReply* reply = m_reply;
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void TraceSender::closeFile()
{
    if (m_open) {
        flash_close(&m_fh);
        m_open = false;
    }
}

void TraceSender::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer) {
        killTimer(event->timerId());
        return;
    }
    if (m_error != 0 || (m_expected >= 0 && m_read >= m_expected)) {
        killTimer(m_timer);
        m_timer = 0;
        closeFile();
        return;
    }
    if (!m_open) {
        m_error = flash_open(m_address, &m_fh);
        m_open = m_error == 0;
    } else {
        // The limit lets a read pass the recorded size, to notice a file that is longer. With 500
        // expected and 480 read, it is 720 and a full 240 bytes are requested.
        const int limit = m_expected < 0 ? kUnknownLimit : std::max(m_expected, m_read + kStep);
        int n = std::min(kStep, limit - m_read);
        if (m_buffer.size() - m_read < kStep)
            m_buffer.resize(m_buffer.size() + 16384);
        int rc = n > 0 ? flash_read(&m_fh, m_buffer.data() + m_read, &n) : FLASH_EOF;
        if (rc == FLASH_EOF) {
            rc = 0;
            n = 0;
        }
        m_error = rc;
        if (rc == 0) {
            m_read += n;
            // The end of the file settles the size, even below the recorded one. Bytes beyond the
            // recorded size make it unknown (-1), and reading goes on to the end or to
            // kUnknownLimit, where n becomes 0 and counts as the end.
            if (n == 0)
                m_expected = m_read;
            else if (m_read > m_expected && m_expected >= 0)
                m_expected = -1;
        }
        if (m_read > TraceFileHeader::Size && !m_header)
            m_header = std::make_unique<TraceFileHeader>(m_buffer.constData());
    }
    update();
}

void TraceSender::update()
{
    if (m_error != 0) {
        if (m_timer) {
            killTimer(m_timer);
            m_timer = 0;
        }
        closeFile();
        m_progress = m_total = -1;
        emit changed();
        return;
    }
    const bool allRead = m_expected >= 0 && m_read >= m_expected;
    if (allRead && m_done) {
        emit changed();
        return;
    }
    if (allRead) {
        if (m_timer) {
            killTimer(m_timer);
            m_timer = 0;
        }
        closeFile();
        // A filled body marks the post as made, so the update() calls from upload progress do not
        // post again.
        if (m_body.isEmpty()) {
            m_body = traceRequestBody(m_buffer.left(m_read), m_header.get(), m_notes, Version::s_majorRevision,
                                      Version::s_minorRevision);
            if (!m_net)
                m_net = new QNetworkAccessManager(this);
            QNetworkRequest request(m_url);
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/plain"));
            m_reply = m_net->post(request, m_body);
            connect(m_reply, &QNetworkReply::uploadProgress, this, [this](qint64 done, qint64 total) {
                m_sent = done;
                m_toSend = total;
                update();
            });
            connect(m_reply, &QNetworkReply::finished, this, [this] {
                QNetworkReply* reply = m_reply;
                m_reply = nullptr;
                if (!reply)
                    return;
                const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                if (m_error == 0) {
                    // An HTTP status other than 200 takes precedence over Qt's error; status 0
                    // means no HTTP answer arrived.
                    if (status != 0 && status != 200)
                        m_error = status;
                    else if (reply->error() != QNetworkReply::NoError)
                        m_error = traceTransferError(reply->error());
                }
                reply->deleteLater();
                m_done = true;
                update();
            });
        }
        if (m_toSend > 0) {
            // Upload bytes are scaled to the file's size: with 1000 read and 500 of 2000 sent,
            // progress is 1250 of 2000.
            m_progress = m_read + int(std::llround(double(m_sent) * m_expected / double(m_toSend)));
            m_total = 2 * m_expected;
        }
        emit changed();
        return;
    }
    if (!m_timer)
        m_timer = startTimer(0);
    if (m_expected < 0) {
        m_progress = m_total = 0;
    } else {
        m_progress = m_read;
        m_total = 2 * m_expected;
    }
    emit changed();
}
