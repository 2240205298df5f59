#pragma once
// Shared by the font client's tests: a receiver that takes results as the
// text dialog does, waits that keep the event loop going, and a client set
// up over a scratch folder with the test helper or the real one.
#include "foundation/messages/QelMessageBox.h"
#include "tests/common/Wait.h"
#include "relief/vector/SplineData.h"
#include "text/client/Runeloomerator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace clienttest {

// Counts result and error events; takes the newest result at each result
// event, as the text dialog does.
class Receiver : public QObject
{
public:
    explicit Receiver(Runeloomerator* client) : client(client) {}
    bool event(QEvent* e) override
    {
        if (e->type() == Runeloomerator::ResultEvent) {
            ++results;
            if (SplineData* s = client->fontSplines())
                taken.reset(s);
            return true;
        }
        if (e->type() == FontHelperErrorEvent::eventType()) {
            ++errors;
            errorText = static_cast<FontHelperErrorEvent*>(e)->message;
            return true;
        }
        return QObject::event(e);
    }
    Runeloomerator* client;
    int results = 0;
    int errors = 0;
    QString errorText;
    std::unique_ptr<SplineData> taken;
};

// Runs the event loop until `done` or `ms` have passed.
inline bool waitUntil(const std::function<bool()>& done, int ms = testutil::patience)
{
    return testutil::waitFor(done, ms);
}

// Runs the event loop for `ms`.
inline void settle(int ms)
{
    waitUntil([] { return false; }, ms);
}

// Message boxes, recorded instead of shown.
class RecordedBoxes : public MessageService
{
public:
    int show(Kind, QWidget*, const QString& caption, const QString& text, const QString&, const QString&,
             const QString&, int defaultButton, int) override
    {
        captions << caption;
        texts << text;
        return defaultButton;
    }
    QStringList captions;
    QStringList texts;
};

inline bool processRuns(qint64 pid)
{
    return pid > 0 && QFile::exists(QStringLiteral("/proc/%1").arg(pid)) && [&] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray s = stat.readAll();
        const qsizetype close = s.lastIndexOf(')');
        return close > 0 && close + 2 < s.size() && s[close + 2] != 'Z';
    }();
}

// Every test starts and ends without a client; the client works in a
// scratch folder. Its time limits are long, as a busy machine may take many
// times what an idle one does: a test of a limit sets a short one itself.
class ClientFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Runeloomerator::kill();
        for (const char* v : {"FAKE_RUNELOOM_MODE", "FAKE_RUNELOOM_FAMILY", "FAKE_RUNELOOM_STYLE",
                              "FAKE_RUNELOOM_DELAY"})
            qunsetenv(v);
        MessageService::install(&boxes);
        configure(program());
    }
    void TearDown() override
    {
        Runeloomerator::kill();
        MessageService::install(nullptr);
        Runeloomerator::setConfig({});
    }
    virtual QString program() const { return QStringLiteral(FAKE_RUNELOOM_PATH); }
    void configure(const QString& helper, int startMs = testutil::patience, int replyMs = testutil::patience,
                   int handshakeMs = testutil::patience)
    {
        Runeloomerator::Config c;
        c.program = helper;
        c.folder = dir.path();
        c.limits = {startMs, replyMs, handshakeMs};
        Runeloomerator::setConfig(c);
    }
    QByteArray commands() const
    {
        QFile f(dir.filePath(QStringLiteral("guitoruneloom.txt")));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    // An asynchronous job as the dialog starts it.
    void job(Runeloomerator* c, Receiver* r, const QString& text, const QString& family = QStringLiteral("DejaVu Sans"),
             int weight = 50)
    {
        c->genFontGlyphs(r, text, QList<QPoint>(text.size(), QPoint(0, 0)), family, 96, weight, QString(), false,
                         false, 50, 0);
    }

    QTemporaryDir dir;
    RecordedBoxes boxes;
};

} // namespace clienttest
