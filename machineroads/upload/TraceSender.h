#pragma once
// Sends one trace file from the card to the support server: the file is read
// in small steps from the event loop, then posted with the lines that name
// the machine, its firmware and this program. The address is a setting,
// HTTPS by default.
#include "machine/card/FlashFs.h"
#include "machine/card/TraceFileHeader.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

class TraceSender : public QObject
{
    Q_OBJECT
public:
    explicit TraceSender(QObject* parent = nullptr);
    ~TraceSender() override;

    void setFile(int address, const file_info& info);
    // Reads the file's directory record; its error becomes the error code.
    void setFile(int address);
    void setNotes(const QString& notes) { m_notes = notes.trimmed(); }
    void setUrl(const QUrl& url) { m_url = url; }

    // Starts reading and, once read, sending.
    void start();
    void cancel();

    // 0; a card error code; an HTTP status other than 200; 900 plus the
    // transfer's error number.
    int error() const { return m_error; }
    bool sent() const { return m_done && m_error == 0; }
    bool finished() const { return m_done || m_error != 0; }
    QString name() const;
    // The description from the trace header once it was read.
    QString description() const;
    QByteArray body() const { return m_body; }
    // Reading fills the first half, sending the second: progress and total
    // (0, 0 while the size is not known).
    int progress() const { return m_progress; }
    int total() const { return m_total; }
    bool sending() const { return !m_body.isEmpty(); }

signals:
    void changed();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void update();
    void closeFile();

    int m_error = 0;
    int m_address = 0;
    file_info m_info{};
    QString m_notes;
    QUrl m_url;
    bool m_open = false;
    file_handle m_fh{};
    int m_timer = 0;
    int m_read = 0;
    int m_expected = 0;
    qint64 m_sent = 0, m_toSend = -1;
    QByteArray m_buffer;
    std::unique_ptr<TraceFileHeader> m_header;
    QNetworkAccessManager* m_net = nullptr;
    QNetworkReply* m_reply = nullptr;
    bool m_done = false;
    QByteArray m_body;
    int m_progress = 0, m_total = 0;
};

// The error code of a failed transfer: 900 plus the number the user sees.
int traceTransferError(int networkError);
