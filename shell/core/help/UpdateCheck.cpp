/*
 * Asks the support site whether a newer version exists and reports the outcome through the
 * finished signal. startIfDue applies the user's setting and the daily limit, then calls start,
 * which itself checks only that no request is running. The request ends in onFinished, which
 * compares versions, stores the time and emits the signal.
 */
#include "shell/core/help/UpdateCheck.h"
#include "foundation/settings/QelSettings.h"
#include "foundation/settings/Version.h"
#include "foundation/help/HelpLinks.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QtDebug>

namespace {

// More than any version number needs; a longer answer is no answer of ours.
constexpr qint64 kMaxReplyBytes = 4096;

} // namespace

UpdateCheck::UpdateCheck(QObject* parent) : QObject(parent) {}

UpdateCheck::~UpdateCheck()
{
    if (m_reply)
        m_reply->abort();
}

// Counts midnights, not hours: a check at 23:59 makes one due at 00:01. A stored 0 means 1970 and
// is due.
bool UpdateCheck::isDue(qint64 lastCheckSecs, const QDateTime& now)
{
    return QDateTime::fromSecsSinceEpoch(lastCheckSecs).daysTo(now) > 0;
}

QString UpdateCheck::requestPath()
{
    return QString::asprintf("/check.php/?major=%d&minor=%03d&os=%s", Version::s_majorRevision,
                             Version::s_minorRevision, kPlatformWord);
}

// The minor number is padded to three digits so that versions compare as numbers: 2.010 is above
// 2.009, while 2.10 would be below 2.9.
double UpdateCheck::runningVersion()
{
    return QString::asprintf("%d.%03d", Version::s_majorRevision, Version::s_minorRevision).toDouble();
}

// An unreadable answer gives 0, which does not count as newer.
double UpdateCheck::replyVersion(const QByteArray& body)
{
    bool ok = false;
    const double v = QString::fromLatin1(body).trimmed().toDouble(&ok);
    return ok ? v : 0.0;
}

bool UpdateCheck::enabled()
{
    return QelSettings().readBoolEntry(QString::fromLatin1(kEnabledKey), false);
}

bool UpdateCheck::startIfDue()
{
    if (!enabled() || isRunning())
        return false;
    const qint64 last = QelSettings().readEntry(QString::fromLatin1(kLastCheckKey), QStringLiteral("0")).toLongLong();
    if (!isDue(last, QDateTime::currentDateTime()))
        return false;
    start(QUrl(siteRoot(kSupportSiteKey)));
    return true;
}

void UpdateCheck::start(const QUrl& siteRoot)
{
    if (isRunning())
        return;
    qDebug("Checking for updates");
    const QString root = siteRoot.toString(QUrl::StripTrailingSlash);
    const QString path = requestPath();
    m_updatePage = QUrl(root + QString(path).replace(QLatin1String("check"), QLatin1String("update")));
    if (!m_net)
        m_net = new QNetworkAccessManager(this);
    QNetworkRequest request(QUrl(root + path));
    request.setTransferTimeout(kTimeoutMs);
    m_reply = m_net->get(request);
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        if (received > kMaxReplyBytes && m_reply)
            m_reply->abort();
    });
    connect(m_reply, &QNetworkReply::finished, this, &UpdateCheck::onFinished);
}

void UpdateCheck::onFinished()
{
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    if (!reply)
        return;
    bool newer = false;
    if (reply->error() == QNetworkReply::NoError) {
        const QByteArray body = reply->read(kMaxReplyBytes);
        newer = replyVersion(body) > runningVersion();
    }
    reply->deleteLater();
    // Written after a failed request too, so startIfDue leaves an unreachable site alone until the
    // next day.
    QelSettings().writeEntry(QString::fromLatin1(kLastCheckKey),
                             QString::number(QDateTime::currentSecsSinceEpoch()));
    qDebug("Finished checking for updates");
    emit finished(newer, m_updatePage);
}
