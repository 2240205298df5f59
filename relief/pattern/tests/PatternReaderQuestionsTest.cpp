// A vector pattern cut with a bit this program does not know, read from a
// pattern file and from a drag's payload: the reader converts the bit
// unless the caller's answer keeps it, and hands the question back either
// way (with the answer it took), so that the window can ask the user first.
#include "bits/StandardBits.h"
#include "relief/pattern/tests/OddBitPattern.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(PatternReaderQuestions, AnUnknownBitIsHandedBackAndTakesTheAnswerGiven)
{
    initStandardBits();
    OddBit odd(0.31f);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("odd.ptn"));
    ASSERT_TRUE(odd.saveFile(path));
    const QByteArray payload = odd.payload();
    ASSERT_FALSE(payload.isEmpty());

    const std::function<bool(const Answers&, Pattern*, Notices*)> reads[] = {
        [&](const Answers& a, Pattern* p, Notices* n) { return p->load(path, true, a, n); },
        [&](const Answers& a, Pattern* p, Notices* n) { return PatternDrag::decode(payload, p, a, n); },
    };
    for (const auto& read : reads) {
        Pattern converted;
        Notices met;
        ASSERT_TRUE(read(Answers(), &converted, &met));
        ASSERT_EQ(met.size(), 1);
        EXPECT_EQ(met[0].title, QStringLiteral("Unknown Bit"));
        EXPECT_TRUE(met[0].isQuestion());
        EXPECT_EQ(met[0].answer, 1) << "converted, the default";
        EXPECT_TRUE(met[0].text.contains(odd.name));
        EXPECT_FALSE(OddBit::bitOf(converted).isEmpty());
        EXPECT_NE(OddBit::bitOf(converted), odd.name);

        Answers keep;
        keep.set(met[0].text, 0);
        Pattern kept;
        Notices again;
        ASSERT_TRUE(read(keep, &kept, &again));
        ASSERT_EQ(again.size(), 1);
        EXPECT_EQ(again[0].answer, 0);
        EXPECT_EQ(OddBit::bitOf(kept), odd.name) << "the bit kept, as answered";
        kept = Pattern();
        odd.forget();
    }
}

} // namespace
