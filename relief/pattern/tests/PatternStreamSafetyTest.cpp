// Pattern records read from damaged or unusual streams: objects the stream
// refers to by tag stay alive, unverified samples never reach a pattern, and
// results cached before the samples arrived are not served after.
#include "foundation/io/Magics.h"
#include "foundation/runtime/Cache.h"
#include "relief/pattern/Pattern.h"
#include "tests/common/StreamTestUtil.h"

#include <QBuffer>
#include <QFont>
#include <gtest/gtest.h>
#include <vector>

using testutil::Reader;
using testutil::written;

namespace {

// A map with a few distinct rows, large enough that its samples do not live
// in a small recycled heap block.
Pattern bitmap(int w, int h, int seed)
{
    std::vector<uint16_t> map(size_t(w) * h);
    for (size_t i = 0; i < map.size(); ++i)
        map[i] = uint16_t((i / size_t(w) + seed) % 9 * 100 + 1);
    return Pattern(QStringLiteral("relief"), w, h, map.data());
}

std::vector<uint16_t> samples(const Pattern& p)
{
    return std::vector<uint16_t>(p.data->heights.get(), p.data->heights.get() + p.data->sampleCount());
}

struct TwoStreams
{
    QByteArray header, detail;
};

TwoStreams libraryItem(const Pattern& p)
{
    TwoStreams s;
    QBuffer hb(&s.header), db(&s.detail);
    Fio hf(&hb, Fio::Write), df(&db, Fio::Write);
    EXPECT_TRUE(p.save(&hf, &df));
    return s;
}

} // namespace

TEST(PatternStreamSafety, OutlineLessTextsInOneStreamEachWriteTheirOwnOutlineRecord)
{
    const QFont font(QStringLiteral("Sans"), 24);
    const Pattern a(QStringLiteral("a"), QStringLiteral("Hi"), nullptr, {}, font, 1, 0,
                    Pattern::Vector, true);
    const Pattern b(QStringLiteral("b"), QStringLiteral("Yo"), nullptr, {}, font, 1, 0,
                    Pattern::Vector, true);
    const QByteArray aAlone = written([&](Fio& f) { ASSERT_TRUE(a.save(&f, nullptr, 8)); });
    const QByteArray bAlone = written([&](Fio& f) { ASSERT_TRUE(b.save(&f, nullptr, 8)); });
    const QByteArray both = written([&](Fio& f) {
        ASSERT_TRUE(a.save(&f, nullptr, 8));
        ASSERT_TRUE(b.save(&f, nullptr, 8));
    });
    // No back-reference from the second text's empty outline record to the
    // first's: every record is written in full.
    EXPECT_EQ(both.size(), aAlone.size() + bAlone.size());

    Reader r(both);
    {
        const Pattern first = Pattern::load(&r.f);
        ASSERT_NE(first.data, nullptr) << r.f.errorText().toStdString();
        EXPECT_EQ(first.data->splines, nullptr);
    }
    const Pattern second = Pattern::load(&r.f);
    ASSERT_NE(second.data, nullptr) << r.f.errorText().toStdString();
    EXPECT_EQ(second.data->text, QStringLiteral("Yo"));
    EXPECT_EQ(second.data->splines, nullptr);
    EXPECT_TRUE(r.f.assertEOF());
}

TEST(PatternStreamSafety, SharedDataOutlivesTheFirstPatternThatReadIt)
{
    // 4 MiB of samples: freed, they go back to the system, and a read through
    // a dangling tag would fault.
    const Pattern p = bitmap(1448, 1448, 3);
    Pattern copy(p);
    copy.name = QStringLiteral("copy");
    const QByteArray bytes = written([&](Fio& f) {
        ASSERT_TRUE(p.save(&f, nullptr, 8));
        ASSERT_TRUE(copy.save(&f, nullptr, 8));
    });
    Reader r(bytes);
    {
        const Pattern first = Pattern::load(&r.f);
        ASSERT_NE(first.data, nullptr) << r.f.errorText().toStdString();
    }
    // Fill the heap with something else in between.
    std::vector<Pattern> noise;
    for (int i = 0; i < 4; ++i)
        noise.push_back(bitmap(1448, 1448, i));
    const Pattern second = Pattern::load(&r.f);
    ASSERT_NE(second.data, nullptr) << r.f.errorText().toStdString();
    EXPECT_EQ(second.name, QStringLiteral("copy"));
    EXPECT_TRUE(samples(second) == samples(p));
    EXPECT_TRUE(r.f.assertEOF());
}

TEST(PatternStreamSafety, DetailFailingItsChecksumLeavesTheDataAsItWas)
{
    const Pattern p = bitmap(30, 20, 1);
    const Pattern other = bitmap(30, 20, 5);
    const TwoStreams good = libraryItem(p);
    TwoStreams bad = libraryItem(other);
    // The detail ends with its checksum text: change its last character, so
    // that the samples decompress but do not match their digest.
    char& last = bad.detail[bad.detail.size() - 1];
    last = last == 'A' ? 'B' : 'A';

    Pattern item;
    {
        Reader h(good.header);
        ASSERT_TRUE(item.loadHeader(&h.f));
    }
    {
        Reader d(bad.detail);
        EXPECT_FALSE(item.loadDetail(&d.f));
        EXPECT_EQ(d.f.errorText(), QStringLiteral("Detail checksum failed on Pattern::Data load"));
    }
    EXPECT_FALSE(item.data->hasSamples());
    {
        Reader d(good.detail);
        ASSERT_TRUE(item.loadDetail(&d.f));
    }
    const Pattern sharer(item);
    {
        Reader d(bad.detail);
        EXPECT_FALSE(item.loadDetail(&d.f));
    }
    EXPECT_TRUE(samples(sharer) == samples(p));
    EXPECT_TRUE(samples(item) == samples(p));
}

TEST(PatternStreamSafety, TransformsCachedBeforeTheDetailAreNotServedAfterIt)
{
    initCaches();
    renderCache->clear();
    const Pattern p = bitmap(12, 9, 2);
    const TwoStreams s = libraryItem(p);
    Pattern item;
    {
        Reader h(s.header);
        ASSERT_TRUE(item.loadHeader(&h.f));
    }
    const Pattern early = item.flip(true, false);
    ASSERT_NE(early.data, nullptr);
    EXPECT_EQ(early.boundsRect(), QRect(0, 0, 1, 1)); // nothing there yet
    {
        Reader d(s.detail);
        ASSERT_TRUE(item.loadDetail(&d.f));
    }
    const Pattern late = item.flip(true, false);
    const Pattern expected = p.flip(true, false);
    ASSERT_TRUE(late.data && late.data->hasSamples());
    EXPECT_TRUE(samples(late) == samples(expected));
}

TEST(PatternStreamSafety, HeaderTakesTheLibraryItemsName)
{
    const Pattern p = bitmap(8, 8, 1);
    const TwoStreams s = libraryItem(p);
    Pattern item;
    item.itemName = QStringLiteral("renamed in the library");
    Reader h(s.header);
    ASSERT_TRUE(item.loadHeader(&h.f));
    EXPECT_EQ(item.name, QStringLiteral("renamed in the library"));
    EXPECT_EQ(item.itemName, QStringLiteral("renamed in the library"));
}

TEST(PatternStreamSafety, RescaledSamplesNeverDropToZero)
{
    // Depths above the largest height are rescaled on loading; a sample of 1
    // at depth 40000 would round to 0 and leave the relief.
    Pattern p = bitmap(4, 2, 0);
    p.detach();
    p.data->depth = 40000;
    const uint16_t values[8] = {1, 2, 3, 0, 40000, 20000, 1, 0};
    std::copy(values, values + 8, p.data->heights.get());
    const QByteArray bytes = written([&](Fio& f) { ASSERT_TRUE(p.save(&f, nullptr, 8)); });
    Reader r(bytes);
    const Pattern q = Pattern::load(&r.f);
    ASSERT_NE(q.data, nullptr) << r.f.errorText().toStdString();
    EXPECT_EQ(q.data->depth, 16384);
    const std::vector<uint16_t> expected = {1, 1, 1, 0, 16383, 8192, 1, 0};
    EXPECT_EQ(samples(q), expected);
}

TEST(PatternStreamSafety, PatternFilesWithAnEmptySideAreRefused)
{
    struct Case { int w, h; bool ok; };
    const Case cases[] = {
        {0, 1600000000, false},
        {1600000000, 0, false},
        {3, 2, true},
    };
    for (const Case& c : cases) {
        Pattern p = bitmap(3, 2, 1);
        p.detach();
        // The record claims this size and holds w·h samples (none for an
        // empty side).
        p.data->w = c.w;
        p.data->h = c.h;
        const QByteArray bytes = written([&](Fio& f) { ASSERT_TRUE(p.save(&f, nullptr, 8)); });
        p.data->w = 3;
        p.data->h = 2;
        Reader r(bytes);
        const Pattern q = Pattern::load(&r.f);
        EXPECT_EQ(q.data != nullptr, c.ok) << c.w << " x " << c.h;
        if (!c.ok) {
            EXPECT_EQ(r.f.errorText(), QStringLiteral("Corrupted or not a recognized format."));
        }
    }
}
