// The font client with the real helper program and the fonts of the
// system (DejaVu, installed by the install script).
#include "relief/pattern/GlyphGenerator.h"
#include "relief/pattern/Pattern.h"
#include "tests/common/FullDisk.h"
#include "tests/common/StreamTestUtil.h"
#include "text/client/tests/ClientTestUtil.h"
#include "text/client/tests/OutlineText.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainterPath>
#include <QRawFont>
#include <csignal>

using namespace clienttest;

namespace {

class RealHelper : public ClientFixture
{
protected:
    QString program() const override { return QStringLiteral(RUNELOOM_PATH); }
};

// What the outline of a text must hold, counted from the raw font's own
// glyph paths: one segment per line or curve element, one closing line
// per contour that does not end where it began.
int drawnSegments(const QString& text, int pointSize)
{
    QFont f(QStringLiteral("DejaVu Sans"), pointSize);
    f.setStyleStrategy(QFont::ForceOutline);
    const QRawFont raw = QRawFont::fromFont(f, QFontDatabase::Any);
    int n = 0;
    for (quint32 g : raw.glyphIndexesForString(text)) {
        const QPainterPath p = raw.pathForGlyph(g);
        QPointF start, last;
        bool open = false;
        for (int i = 0; i < p.elementCount(); ++i) {
            const QPainterPath::Element e = p.elementAt(i);
            if (e.type == QPainterPath::MoveToElement) {
                if (open && last != start)
                    ++n;
                start = last = e;
                open = true;
            } else {
                n += e.type != QPainterPath::CurveToDataElement;
                last = e;
            }
        }
        if (open && last != start)
            ++n;
    }
    return n;
}

int drawn(const SplineData& s)
{
    return outlinetext::count(s, QStringLiteral("L ")) + outlinetext::count(s, QStringLiteral("Q "))
           + outlinetext::count(s, QStringLiteral("C "));
}

} // namespace

TEST_F(RealHelper, TwoLettersAsTheFontDrawsThem)
{
    Runeloomerator* c = Runeloomerator::getAndLockInstance();
    ASSERT_TRUE(c->helperAvailable()) << c->lastError().toStdString();
    Receiver r(c);
    job(c, &r, QStringLiteral("AB"));
    ASSERT_TRUE(waitUntil([&] { return r.results > 0; })) << c->lastError().toStdString();
    ASSERT_TRUE(r.taken);
    const QStringList segs = outlinetext::describe(*r.taken);
    EXPECT_EQ(segs.first(), QStringLiteral("M 0,0")); // the line starts at the pen
    EXPECT_EQ(outlinetext::count(*r.taken, QStringLiteral("M ")), 2);
    EXPECT_EQ(outlinetext::count(*r.taken, QStringLiteral("S")), 2); // one per character
    EXPECT_EQ(drawn(*r.taken), drawnSegments(QStringLiteral("AB"), 96));
    // The ink is where the font's metrics put it.
    QFont f(QStringLiteral("DejaVu Sans"), 96);
    const QRect ink = QFontMetrics(f).boundingRect(QStringLiteral("AB"));
    // Markers count for the bounds; take the drawn box from the segments.
    double left = 1e9, right = -1e9;
    for (VSplineBase* s : *r.taken->splines())
        if (s->order() >= 1 && s->order() <= 3) {
            left = std::min({left, s->start.x, s->end.x});
            right = std::max({right, s->start.x, s->end.x});
        }
    EXPECT_NEAR(right - left, ink.width(), 3.0);
    Runeloomerator::unlockInstance();
}

TEST_F(RealHelper, GeologyComesThroughWhole)
{
    Runeloomerator* c = Runeloomerator::getAndLockInstance();
    std::unique_ptr<SplineData> s(c->genFontGlyphs(QStringLiteral("GEOLOGY"), {}, QStringLiteral("DejaVu Sans"), 48,
                                                   50, QString(), false, false, 48, 0));
    ASSERT_TRUE(s) << c->lastError().toStdString();
    EXPECT_EQ(outlinetext::count(*s, QStringLiteral("S")), 7);
    EXPECT_EQ(drawn(*s), drawnSegments(QStringLiteral("GEOLOGY"), 48));
    Runeloomerator::unlockInstance();
}

TEST_F(RealHelper, AKilledHelperIsStartedAfreshForTheNextJob)
{
    Runeloomerator* c = Runeloomerator::getAndLockInstance();
    const qint64 pid = c->helperPid();
    ASSERT_GT(pid, 0);
    ::kill(pid_t(pid), SIGKILL);
    waitUntil([&] { return !processRuns(pid); });
    Receiver r(c);
    job(c, &r, QStringLiteral("Hi"));
    ASSERT_TRUE(waitUntil([&] { return r.results > 0; })) << c->lastError().toStdString();
    EXPECT_NE(c->helperPid(), pid);
    EXPECT_EQ(outlinetext::count(*r.taken, QStringLiteral("S")), 2);
    Runeloomerator::unlockInstance();
}

// The exchange files on a disk that fills up: the helper cannot write its
// answer, says why and ends; the user is told at once what happened (not
// after the reply's time limit), and nothing waits on an empty reply.
TEST_F(RealHelper, AnAnswerThatCannotBeWrittenIsReportedAtOnce)
{
    FullDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << qPrintable(disk.reason());
    Runeloomerator::kill();
    Runeloomerator::Config config = Runeloomerator::config();
    config.folder = disk.folder();
    config.limits.replyMs = 60000;
    Runeloomerator::setConfig(config);
    Runeloomerator* c = Runeloomerator::getAndLockInstance();
    Receiver r(c);
    // A first job gives both exchange files the room their next commands
    // need; the next answer needs more than is left.
    job(c, &r, QStringLiteral("Hi"));
    ASSERT_TRUE(waitUntil([&] { return r.results > 0; })) << c->lastError().toStdString();
    ASSERT_TRUE(disk.fill());
    // Reported as what it is, not as the reply's time limit running out.
    job(c, &r, QString(60, QLatin1Char('W')));
    ASSERT_TRUE(waitUntil([&] { return r.errors > 0; })) << c->lastError().toStdString();
    const QString reply = disk.path(QStringLiteral("runeloomtogui.txt"));
    EXPECT_EQ(r.errorText, QStringLiteral("The font helper stopped (it could not write its answer to %1); it is started "
                                          "afresh for the next change")
                               .arg(reply));
    EXPECT_EQ(r.results, 1);
    Runeloomerator::unlockInstance();
}

TEST_F(RealHelper, RapidJobsEndWithTheNewestText)
{
    Runeloomerator* c = Runeloomerator::getAndLockInstance();
    Receiver r(c);
    for (const char* t : {"G", "GE", "GEO", "GEOL", "GEOLO", "GEOLOG", "GEOLOGY"})
        job(c, &r, QLatin1String(t));
    ASSERT_TRUE(waitUntil([&] { return r.taken && outlinetext::count(*r.taken, QStringLiteral("S")) == 7; }));
    c->stop();
    settle(200);
    EXPECT_EQ(outlinetext::count(*r.taken, QStringLiteral("S")), 7);
    EXPECT_LE(r.results, 7);
    EXPECT_EQ(r.errors, 0);
    Runeloomerator::unlockInstance();
}

TEST_F(RealHelper, OldTextPatternsReadWhileTheToolIsOpenGetTheirOutlinesAfterwards)
{
    Runeloomerator::installGlyphGenerator();
    const QByteArray bytes = testutil::written([](Fio& f) {
        const Pattern p(QStringLiteral("words"), QStringLiteral("Hi"), nullptr, {},
                        QFont(QStringLiteral("DejaVu Sans"), 24), 1, 0, Pattern::Vector, true);
        ASSERT_TRUE(p.save(&f, nullptr, 7));
    });
    // The dialog holds the client while a project opens in its event loop.
    Runeloomerator* c = Runeloomerator::getAndLockInstance();
    Pattern p;
    {
        testutil::Reader in(bytes);
        p = Pattern::load(&in.f);
    }
    ASSERT_NE(p.data, nullptr);
    EXPECT_TRUE(p.data->glyphsPending);
    EXPECT_EQ(p.data->splines, nullptr);
    Runeloomerator::unlockInstance();
    EXPECT_EQ(GlyphGenerator::runDeferred(), 1);
    ASSERT_NE(p.data->splines, nullptr);
    EXPECT_EQ(outlinetext::count(*p.data->splines, QStringLiteral("S")), 2);
    // Read while nobody holds it, the outlines are made at once.
    testutil::Reader in(bytes);
    const Pattern now = Pattern::load(&in.f);
    ASSERT_NE(now.data, nullptr);
    EXPECT_FALSE(now.data->glyphsPending);
    EXPECT_NE(now.data->splines, nullptr);
    GlyphGenerator::install(nullptr);
    (void)c;
}
