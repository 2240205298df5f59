#pragma once
// The automatic check for a newer program: at most once per calendar day,
// when the user asked for it, the support site is asked for the newest
// version. It runs in the background and never holds up start-up; without
// a network it ends quietly.
#include <QByteArray>
#include <QDateTime>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QUrl>

class QNetworkAccessManager;

class UpdateCheck : public QObject
{
    Q_OBJECT
public:
    static constexpr const char* kEnabledKey = "checkForUpdatesAutomatically";
    static constexpr const char* kLastCheckKey = "lastCheckTime";
    static constexpr int kTimeoutMs = 5000;

    explicit UpdateCheck(QObject* parent = nullptr);
    ~UpdateCheck() override;

    // True when a check made at `lastCheckSecs` (seconds since 1970) lies on
    // an earlier calendar day than `now`.
    static bool isDue(qint64 lastCheckSecs, const QDateTime& now);
    // "/check.php/?major=3&minor=102&os=linux".
    static QString requestPath();
    // The running version as the site writes it: 3.102.
    static double runningVersion();
    // A reply's version, 0 when it is no number.
    static double replyVersion(const QByteArray& body);

    // Whether automatic checks are switched on.
    static bool enabled();
    // Starts a check when they are on and one is due; true when it started.
    bool startIfDue();
    // Starts a check against the site's root now.
    void start(const QUrl& siteRoot);
    bool isRunning() const { return m_reply != nullptr; }

signals:
    // The check ended (the time is stored by then). `newer`: the site knows
    // a newer version, whose page is `updatePage`.
    void finished(bool newer, const QUrl& updatePage);

private:
    void onFinished();

    QNetworkAccessManager* m_net = nullptr;
    QPointer<QNetworkReply> m_reply;
    QUrl m_updatePage;
};
