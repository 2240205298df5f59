#include "bits/Bit.h"
#include "bits/StandardBits.h"
#include "foundation/messages/Notice.h"
#include "foundation/messages/QelMessageBox.h"
#include "tests/common/StreamTestUtil.h"
#include "tests/common/TestUtil.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using testutil::Reader;
using testutil::written;
using testutil::hex;
using testutil::toHex;

namespace {

// The bit list as start-up leaves it, taken while the test program starts and
// before any test makes a bit of its own.
const std::vector<Bit*> startUpBits = [] {
    initStandardBits();
    return Bit::bits();
}();

// Answers warning boxes with a fixed button and remembers what was asked:
// reading a bit asks nobody, so it stays unasked.
struct ScriptedHooks : MessageService
{
    int answer = 1;
    QStringList texts;
    QStringList captions;
    int show(Kind kind, QWidget*, const QString& caption, const QString& text, const QString& b0,
             const QString& b1, const QString& b2, int def, int esc) override
    {
        EXPECT_EQ(kind, Warning);
        EXPECT_EQ(b0, QStringLiteral("Continue"));
        EXPECT_EQ(b1, QStringLiteral("Convert"));
        EXPECT_TRUE(b2.isEmpty());
        EXPECT_EQ(def, 1);
        EXPECT_EQ(esc, 1);
        captions << caption;
        texts << text;
        return answer;
    }
};

class BitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        initStandardBits();
        MessageService::install(&hooks);
    }
    void TearDown() override { MessageService::install(nullptr); }
    ScriptedHooks hooks;
};

Bit* roundTrip(const Bit* b)
{
    const QByteArray bytes = written([&](Fio& f) { ASSERT_TRUE(b->save(&f)); });
    Reader r(bytes);
    Bit* back = Bit::load(&r.f);
    EXPECT_FALSE(r.f.hasError()) << r.f.errorText().toStdString();
    return back;
}

} // namespace

TEST_F(BitTest, StandardTableOrderNamesAndKinds)
{
    struct Row
    {
        Bit* global;
        const char* name;
        int type;
        float size;
        int angle;
    };
    const Row rows[] = {
        {bn2, "1/2\" Ballnose", 1, 0.5f, 0},
        {bn4, "1/4\" Ballnose", 1, 0.25f, 0},
        {bn3_16, "3/16\" Ballnose", 1, 0.187f, 0},
        {bn8, "1/8\" Ballnose", 1, 0.125f, 0},
        {bn8_long, "1/8\" Long Ballnose", 1, 0.125f, 0},
        {bn16, "1/16\" Ballnose", 1, 0.0625f, 0},
        {bn16_long, "1/16\" Long Ballnose", 1, 0.0625f, 0},
        {bn32, "1/32\" Ballnose", 1, 0.0312f, 0},
        {ogee3_16_p, "3/16\" Roman Ogee", 5, 1.0f, 0},
        {ogee3_16_r, "3/16\" Roman Ogee", 6, 0.375f, 0},
        {ogee8_p, "1/8\" Roman Ogee", 5, 0.81f, 0},
        {ogee8_r, "1/8\" Roman Ogee", 6, 0.25f, 0},
        {over4_p, "1/4\" Roundover", 7, 0.75f, 0},
        {over4_r, "1/4\" Roundover", 8, 0.25f, 0},
        {over2_p, "1/2\" Roundover", 7, 1.38f, 0},
        {over2_r, "1/2\" Roundover", 8, 0.5f, 0},
        {clas3_8_p, "3/8\" Classical", 9, 0.75f, 0},
        {clas3_8_r, "3/8\" Classical", 10, 0.375f, 0},
        {clas2_p, "1/2\" Classical", 9, 1.0f, 0},
        {clas2_r, "1/2\" Classical", 10, 0.5f, 0},
        {vg90, "90 V-Groove", 2, 0.75f, 90},
        {vg60, "60 V-Groove", 2, 0.5f, 60},
        {st8, "1/8\" Straight", 0, 0.125f, 0},
        {st3_16, "3/16\" Straight", 0, 0.1875f, 0},
        {st16, "1/16\" Straight", 0, 0.0625f, 0},
        {st3_8, "3/8\" Straight", 0, 0.38f, 0},
        {st2, "1/2\" Straight", 0, 0.5f, 0},
        {keyhole3_8, "3/8\" Keyhole", 13, 0.375f, 0},
        {keyhole1_2, "1/2\" Keyhole", 13, 0.5f, 0},
        {keyholeNeck3_8, "3/8\" KeyholeNeck", 14, 0.187f, 0},
        {keyholeNeck1_2, "3/8\" KeyholeNeck", 14, 0.25f, 0},
    };
    // Start-up builds exactly the standard bits, and they stay first.
    const std::vector<Bit*>& list = startUpBits;
    ASSERT_EQ(list.size(), 35u);
    const std::vector<Bit*> now = Bit::bits();
    ASSERT_GE(now.size(), list.size());
    EXPECT_TRUE(std::equal(list.begin(), list.end(), now.begin()));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(list[i], rows[i].global);
        EXPECT_EQ(list[i]->name, QString::fromUtf8(rows[i].name));
        EXPECT_EQ(list[i]->type, rows[i].type);
        EXPECT_EQ(list[i]->size, rows[i].size);
        EXPECT_EQ(list[i]->angle, rows[i].angle);
        EXPECT_EQ(list[i]->hidden, i >= 27 && i <= 30);
    }
    EXPECT_EQ(ogee3_16_r->offset, 0.125f);
    EXPECT_EQ(ogee8_r->offset, 0.1f);

    struct Comp
    {
        const char* name;
        std::vector<Bit::Member> members;
    };
    const Comp comps[] = {
        {"Steppy", {{bn2, 0, 0}, {bn2, -0.25f, 0.125f}}},
        {"V-Steppy", {{vg90, 0, 0}, {vg90, -0.25f, 0.125f}}},
        {"Overlay", {{bn4, 0, 0}, {bn2, 0, 0.125f}}},
        {"Wedgie", {{bn2, 0, 0}, {bn2, -0.25f, 0.125f}, {bn2, 0.25f, 0.125f}}},
    };
    for (size_t i = 0; i < std::size(comps); ++i) {
        const Bit* c = list[31 + i];
        SCOPED_TRACE(comps[i].name);
        EXPECT_EQ(c->name, QString::fromUtf8(comps[i].name));
        EXPECT_EQ(c->type, Bit::Composite);
        ASSERT_EQ(c->members.size(), comps[i].members.size());
        for (size_t k = 0; k < c->members.size(); ++k) {
            EXPECT_EQ(c->members[k].bit, comps[i].members[k].bit);
            EXPECT_EQ(c->members[k].x, comps[i].members[k].x);
            EXPECT_EQ(c->members[k].z, comps[i].members[k].z);
        }
    }
    EXPECT_EQ(prefs.patternBit, bn16);
}

TEST_F(BitTest, BallnoseFootprintAtHundredCellsPerInch)
{
    int r = -1;
    const short* p = bn2->getData(100, &r, 1);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(r, 24);
    const int n = 2 * r + 1;
    auto at = [&](int j, int k) { return p[(j + r) * n + (k + r)]; };
    EXPECT_EQ(at(0, 0), 1);
    EXPECT_EQ(at(-r, -r), 0);
    EXPECT_EQ(at(r, r), 0);
    // The tip rises from the centre to the rim along the middle row.
    for (int k = 1; k <= r; ++k)
        EXPECT_GE(at(0, k), at(0, k - 1)) << k;
    EXPECT_EQ(at(0, r), short(std::trunc(25 - 25 * std::sin(std::acos(24.0 / 25)) + 0.5) + 1));
    EXPECT_EQ(at(0, r), at(0, -r));
    EXPECT_EQ(at(r, 0), at(0, r));
}

TEST_F(BitTest, FootprintRadiiKeepAMarginAndAreCached)
{
    struct Case
    {
        Bit* bit;
        float scale;
        int radius;
    };
    // An exact cell count loses one cell to the margin; edge types use the
    // full size.
    const Case cases[] = {
        {st8, 80, 4},   {st2, 80, 19},  {bn4, 80, 9},
        {vg90, 40, 14}, {over4_r, 40, 9}, {clas2_r, 10, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bit->name.toStdString());
        int r = -1;
        const short* a = c.bit->getData(c.scale, &r, 16);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(r, c.radius);
        const short* other = c.bit->getData(c.scale * 2, &r, 16);
        // Another scale does not free the first buffer.
        EXPECT_EQ(c.bit->getData(c.scale, &r, 16), a);
        EXPECT_NE(other, a);
        EXPECT_EQ(r, c.radius);
    }
    Bit straight(QStringLiteral("quarter"), Bit::Straight, 0.25f, 0);
    int r = 0;
    const short* p = straight.getData(80, &r, 1);
    ASSERT_EQ(r, 9);
    EXPECT_EQ(p[9 * 19 + 9], 1);
    EXPECT_EQ(p[0], 0);

    const Bit* steppy = Bit::bits()[31];
    int untouched = 77;
    EXPECT_EQ(const_cast<Bit*>(steppy)->getData(100, &untouched, 1), nullptr);
    EXPECT_EQ(untouched, 77);
}

TEST_F(BitTest, EdgeProfiles)
{
    // A 0.25 inch roundover at 40 cells per inch: e = 10, r = 9.
    int r = 0;
    const short* p = over4_r->getData(40, &r, 1);
    ASSERT_EQ(r, 9);
    for (int i = 0; i <= r; ++i)
        EXPECT_EQ(p[i], short(std::trunc(std::sqrt(100.0 - (9 - i) * (9 - i)) + 0.5) + 1)) << i;
    // The ogee profile's second half mirrors the first.
    p = ogee8_r->getData(40, &r, 1);
    ASSERT_EQ(r, 9);
    const int h = r / 2;
    for (int i = h + 1, n = h; i <= r; ++i, --n)
        EXPECT_EQ(p[i], short(std::trunc(2 * 5.0 - p[n] + 0.5))) << i;
}

TEST_F(BitTest, TipShapesByHand)
{
    // Middle row from the axis outwards (tips) or the whole profile (edge
    // types), at factor 1, worked out by hand from each shape's rule.
    Bit cove(QStringLiteral("cove"), Bit::CoveEdge, 0.25f, 0);
    const struct
    {
        Bit* bit;
        float scale;
        std::vector<short> values;
    } cases[] = {
        {vg60, 20, {1, 3, 4, 6, 8}},
        {ogee8_p, 10, {1, 1, 2, 3, 0}},
        {over4_p, 16, {1, 1, 3, 5, 6, 0}},
        {clas3_8_p, 16, {1, 1, 3, 3, 5, 0}},
        {ogee8_r, 40, {1, 1, 1, 2, 3, 7, 8, 9, 9, 9}},
        {clas2_r, 20, {1, 1, 2, 2, 5, 5, 8, 8, 9, 9}},
        {&cove, 20, {1, 1, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bit->name.toStdString());
        int r = -1;
        const short* p = c.bit->getData(c.scale, &r, 1);
        ASSERT_NE(p, nullptr);
        const size_t n = size_t(r) + 1;
        ASSERT_EQ(n, c.values.size());
        const short* row = c.bit->isEdge() ? p : p + size_t(r) * (2 * r + 1) + r;
        EXPECT_EQ(std::vector<short>(row, row + n), c.values);
    }
}

TEST_F(BitTest, DepthsAndWidths)
{
    EXPECT_FLOAT_EQ(bn8_long->maxDepth(), 2.125f);
    EXPECT_FLOAT_EQ(bn8->maxDepth(), 1.0f);
    EXPECT_FLOAT_EQ(st16->maxDepth(), 0.26f);
    EXPECT_NEAR(vg90->maxDepth(), 0.375, 1e-6);
    EXPECT_FLOAT_EQ(keyhole1_2->defaultDepth(), 0.25f);
    EXPECT_FLOAT_EQ(keyhole3_8->defaultDepth(), 0.325f);
    EXPECT_FLOAT_EQ(ogee8_p->defaultDepth(), 0.35f);
    EXPECT_FLOAT_EQ(over2_r->defaultDepth(), 0.45f);
    EXPECT_FLOAT_EQ(vg90->findDepth(0.1), float(0.1 * std::tan(45 * M_PI / 180)));
    EXPECT_EQ(over4_r->findDepth(0.1), -1);
    EXPECT_EQ(bn2->findDepth(0.0), -1); // b < 0
    EXPECT_EQ(bn2->findDepth(0.3), -1); // beyond the rim
    EXPECT_GT(bn2->findDepth(0.2), 0);
    EXPECT_EQ(bn2->width(0.0f), 0);
    EXPECT_EQ(bn2->width(2.0f), 0.5f); // deeper than the tip: the full size
    EXPECT_EQ(bn2->unitWidth(100), 50);
}

// Every kind's depths by its own rule, worked out by hand, including kinds a
// newer file may name (15 and beyond) that take the plain limits.
TEST_F(BitTest, DepthsOfEveryKind)
{
    const struct
    {
        const char* name;
        int type;
        float size;
        int angle;
        float defaultDepth;
        float maxDepth;
    } cases[] = {
        {"Straight", Bit::Straight, 0.5f, 0, 0.25f, 1.0f},
        {"Thin Straight", Bit::Straight, 0.0625f, 0, 0.03125f, 0.26f},
        {"Ballnose", Bit::Ballnose, 0.5f, 0, 0.25f, 1.0f},
        {"Long Ballnose", Bit::Ballnose, 0.5f, 0, 0.25f, 2.125f},
        {"V 90", Bit::VGroove, 0.5f, 90, 0.25f, 0.25f},
        {"V 60", Bit::VGroove, 0.5f, 60, 0.25f, 0.4330127f}, // 0.25 / tan 30
        {"Composite", Bit::Composite, 0.5f, 0, 0.5f, 1.0f},
        {"Ogee tip", Bit::OgeeTip, 0.5f, 0, 0.35f, 0.5625f},
        {"Wide ogee tip", Bit::OgeeTip, 1.0f, 0, 0.45f, 1.125f},
        {"Ogee edge", Bit::OgeeEdge, 0.25f, 0, 0.35f, 0.28125f},
        {"Wide ogee edge", Bit::OgeeEdge, 0.375f, 0, 0.45f, 0.421875f},
        {"Roundover tip", Bit::RoundoverTip, 0.5f, 0, 0.2f, 0.625f},
        {"Roundover edge", Bit::RoundoverEdge, 0.5f, 0, 0.45f, 0.625f},
        {"Classical tip", Bit::ClassicalTip, 0.5f, 0, 0.25f, 0.5f},
        {"Classical edge", Bit::ClassicalEdge, 0.5f, 0, 0.5f, 0.5f},
        {"Cove tip", Bit::CoveTip, 0.5f, 0, 0.25f, 1.0f},
        {"Cove edge", Bit::CoveEdge, 0.5f, 0, 0.25f, 0.5f},
        {"Keyhole", Bit::Keyhole, 0.5f, 0, 0.25f, 0.45f},
        {"Small keyhole", Bit::Keyhole, 0.375f, 0, 0.325f, 0.45f},
        {"Keyhole neck", Bit::KeyholeNeck, 0.25f, 0, 0.0f, 1.0f},
        {"Kind 15", 15, 0.5f, 0, 0.0f, 1.0f},
        {"Kind 200", 200, 0.5f, 0, 0.0f, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bit b(QString::fromLatin1(c.name), Bit::Straight, c.size, c.angle);
        b.type = c.type;
        EXPECT_FLOAT_EQ(b.defaultDepth(), c.defaultDepth);
        EXPECT_FLOAT_EQ(b.maxDepth(), c.maxDepth);
        EXPECT_EQ(b.isEdge(), c.type >= Bit::OgeeEdge && c.type <= Bit::CoveEdge && c.type % 2 == 0);
    }
    // A custom bit's default depth is its kernel's radius in the kernel's
    // cells; its limit is the plain one.
    Bit custom;
    const short kernel[25] = {};
    custom.setData(0.125f, 2, kernel);
    EXPECT_FLOAT_EQ(custom.defaultDepth(), 0.25f);
    EXPECT_FLOAT_EQ(custom.maxDepth(), 1.0f);
}

// The footprints of every kind (and of a kind this program does not know)
// at a few scales and height factors, as checksums: they pin the shapes
// against a change of how they are computed. TipShapesByHand and the
// ballnose test check the shapes themselves.
TEST_F(BitTest, FootprintsOfEveryKindStayTheSame)
{
    auto digest = [](const short* p, size_t n, int r) {
        uint32_t h = 2166136261u ^ uint32_t(r);
        for (size_t i = 0; i < n; ++i)
            h = (h ^ uint16_t(p[i])) * 16777619u;
        return h;
    };
    const struct
    {
        int type;
        float size;
        int angle;
        uint32_t digests[4]; // scale 37 and 200, factor 1 and 2.5 each
    } cases[] = {
        {Bit::Straight, 0.5f, 0, {1243310535u, 1243310535u, 1651322447u, 1651322447u}},
        {Bit::Ballnose, 0.5f, 0, {4288623095u, 1833155207u, 883480647u, 3552631767u}},
        {Bit::VGroove, 0.5f, 60, {2843156599u, 4120797511u, 596909943u, 3376695039u}},
        {Bit::Custom, 0.5f, 0, {1243310535u, 1243310535u, 1651322447u, 1651322447u}},
        {Bit::OgeeTip, 0.5f, 0, {1866351735u, 2066226727u, 3056593375u, 1358751735u}},
        {Bit::OgeeEdge, 0.5f, 0, {4247729556u, 3865958426u, 3298318654u, 3088735030u}},
        {Bit::RoundoverTip, 0.5f, 0, {910994319u, 2908614191u, 1833054567u, 4109232567u}},
        {Bit::RoundoverEdge, 0.5f, 0, {4118916160u, 3680684120u, 669569682u, 2581358721u}},
        {Bit::ClassicalTip, 0.5f, 0, {1562849119u, 3999781215u, 2257154455u, 875281727u}},
        {Bit::ClassicalEdge, 0.5f, 0, {313413873u, 3967299639u, 2296703197u, 2981782411u}},
        {Bit::CoveTip, 0.5f, 0, {3610132132u, 3610132132u, 374114972u, 374114972u}},
        {Bit::CoveEdge, 0.5f, 0, {316121061u, 166818655u, 4068027782u, 3565400085u}},
        {Bit::Keyhole, 0.5f, 0, {1243310535u, 1243310535u, 1651322447u, 1651322447u}},
        {Bit::KeyholeNeck, 0.5f, 0, {1243310535u, 1243310535u, 1651322447u, 1651322447u}},
        {Bit::OgeeTip, 2.0f, 0, {4042626888u, 1232203024u, 834893953u, 630400945u}},
        {Bit::RoundoverTip, 1.38f, 0, {3976457175u, 1799923535u, 2087437311u, 1369720791u}},
        {99 /* unknown */, 0.5f, 0, {1243310535u, 1243310535u, 1651322447u, 1651322447u}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Bit b(QStringLiteral("Shape"), Bit::Straight, c.size, c.angle);
        b.type = c.type;
        int k = 0;
        for (float scale : {37.0f, 200.0f})
            for (float factor : {1.0f, 2.5f}) {
                int r = -1;
                const short* p = b.getData(scale, &r, factor);
                ASSERT_NE(p, nullptr);
                const size_t n = b.isEdge() ? size_t(r) + 1 : size_t(2 * r + 1) * size_t(2 * r + 1);
                EXPECT_EQ(digest(p, n, r), c.digests[k]) << "scale " << scale << " factor " << factor;
                ++k;
            }
    }
}

TEST_F(BitTest, RecordFixture)
{
    const QByteArray bytes = written([](Fio& f) { ASSERT_TRUE(bn2->save(&f)); });
    EXPECT_EQ(toHex(bytes), toHex(hex("15 B2 00 01  00 00 00 00  00 00 00 00"
                                      "00 0D 31 2F 32 22 20 42 61 6C 6C 6E 6F 73 65"
                                      "01  00 03 30 2E 35  00 00")));
    Reader r(bytes);
    EXPECT_EQ(Bit::load(&r.f), bn2);
}

TEST_F(BitTest, RecordsGiveBackTheStandardBit)
{
    // Both 1/8 inch ballnoses are equal in size: a name without "Long"
    // matches the first, one with "Long" only the long one.
    const std::vector<Bit*> list = Bit::bits();
    for (size_t i = 0; i < 35; ++i) {
        SCOPED_TRACE(list[i]->name.toStdString());
        EXPECT_EQ(roundTrip(list[i]), list[i]);
    }
    EXPECT_TRUE(hooks.texts.isEmpty());

    // A composite of standard members matches whatever its name.
    Bit mine(QStringLiteral("My Steppy"), Bit::Composite, 0, 0);
    mine.addMember(bn2, -0.25f, 0.125f);
    mine.addMember(bn2, 0, 0);
    EXPECT_EQ(roundTrip(&mine), list[31]);
}

TEST_F(BitTest, LoadingClearsHiddenAndKeepsTheSharedMembers)
{
    keyhole3_8->hidden = true;
    EXPECT_EQ(roundTrip(keyhole3_8), keyhole3_8);
    EXPECT_FALSE(keyhole3_8->hidden);
    keyhole3_8->hidden = true;

    // Both members of Steppy are the same bit: written once, then by tag.
    const Bit* steppy = Bit::bits()[31];
    const QByteArray bytes = written([&](Fio& f) { ASSERT_TRUE(steppy->save(&f)); });
    const QByteArray second = hex("15 B2 00 01 00 00 00 01");
    EXPECT_TRUE(bytes.contains(second));
}

TEST_F(BitTest, UnknownBitIsOfferedForConversionOnce)
{
    // Records of bits that exist only in the file.
    auto recordOf = [](float size, int copies) {
        Bit odd(QStringLiteral("3/16\" Ballnose"), Bit::Ballnose, size, 0);
        return written([&](Fio& f) {
            for (int i = 0; i < copies; ++i)
                ASSERT_TRUE(odd.save(&f));
        });
    };
    const QByteArray twice = recordOf(0.1875f, 2);
    const size_t before = Bit::bits().size();

    // Without an answer from the caller the reader converts (the question's
    // default) and hands the question back with the stream.
    Reader r(twice);
    EXPECT_EQ(Bit::load(&r.f), bn3_16);
    EXPECT_EQ(Bit::load(&r.f), bn3_16); // by tag, without asking again
    ASSERT_EQ(r.f.notices().size(), 1);
    const Notice& q = r.f.notices()[0];
    EXPECT_EQ(q.kind, MessageService::Warning);
    EXPECT_EQ(q.title, QStringLiteral("Unknown Bit"));
    EXPECT_EQ(q.text,
              QStringLiteral("The project data you are loading contains a '3/16\" Ballnose' bit\n"
                             "that this version of the designer software does not recognize.\n"
                             "Uploading a project with this bit to the machine may produce errors\n"
                             "or undesired operation.  You can either continue with this unknown\n"
                             "bit or convert it to a 3/16\" Ballnose."));
    EXPECT_EQ(q.buttons, QStringList({QStringLiteral("Continue"), QStringLiteral("Convert")}));
    EXPECT_EQ(q.defaultButton, 1);
    EXPECT_EQ(q.escapeButton, 1);
    EXPECT_EQ(q.answer, 1);
    EXPECT_EQ(Bit::bits().size(), before);

    // The caller answered "Continue" (by the question's title).
    const QByteArray once = recordOf(0.19f, 1);
    Reader r2(once);
    Answers keep;
    keep.set(QStringLiteral("Unknown Bit"), 0);
    r2.f.setAnswers(keep);
    Bit* kept = Bit::load(&r2.f);
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(r2.f.notices().size(), 1);
    EXPECT_EQ(r2.f.notices()[0].answer, 0);
    EXPECT_EQ(kept->size, 0.19f);
    EXPECT_EQ(kept->offset, 0);
    EXPECT_EQ(Bit::bits().back(), kept);
    // A kept bit stays in the list and matches silently later.
    Reader again(once);
    EXPECT_EQ(Bit::load(&again.f), kept);
    EXPECT_TRUE(again.f.notices().isEmpty());
    delete kept;
    EXPECT_EQ(Bit::bits().size(), before);
    // No box was opened while reading.
    EXPECT_TRUE(hooks.texts.isEmpty());
}

TEST(Answers, ByTextBeforeTitleAndOnlyWithinTheButtons)
{
    Notice q = Bit::unknownBitQuestion(QStringLiteral("Odd"), QStringLiteral("1/8\" Ballnose"));
    Answers answers;
    EXPECT_EQ(answers.answer(q), 1); // the default
    answers.set(QStringLiteral("Unknown Bit"), 0);
    EXPECT_EQ(answers.answer(q), 0);
    answers.set(q.text, 1); // this very question
    EXPECT_EQ(answers.answer(q), 1);
    Answers outOfRange;
    outOfRange.set(QStringLiteral("Unknown Bit"), 2); // "Continue" and "Convert" only
    EXPECT_EQ(outOfRange.answer(q), 1);
}

TEST_F(BitTest, CustomKernelIsLittleEndianAndRoundTrips)
{
    Bit custom;
    custom.name = QStringLiteral("K");
    const short kernel[9] = {0x0102, 1, 2, 3, 4, 5, 6, 7, -2};
    custom.setData(10, 1, kernel);
    const QByteArray bytes = written([&](Fio& f) { ASSERT_TRUE(custom.save(&f)); });
    EXPECT_EQ(toHex(bytes), toHex(hex("15 B2 00 01 00 00 00 00 00 00 00 00 00 01 4B 03"
                                      "00 02 31 30 00 01"
                                      "02 01 01 00 02 00 03 00 04 00 05 00 06 00 07 00 FE FF")));
    Reader r(bytes);
    EXPECT_EQ(Bit::load(&r.f), &custom);
}

TEST_F(BitTest, DamagedRecordsFail)
{
    const struct
    {
        const char* name;
        const char* bytes;
    } cases[] = {
        // custom kernel of radius 30000: far more than the stream holds
        {"huge kernel", "15 B2 00 01 00 00 00 00 00 00 00 00 00 01 4B 03 00 02 31 30 75 30 00 00"},
        {"negative kernel radius", "15 B2 00 01 00 00 00 00 00 00 00 00 00 01 4B 03 00 02 31 30 FF FF"},
        {"negative member count", "15 B2 00 01 00 00 00 00 00 00 00 00 00 01 4B 04 FF FF"},
        {"size not a number", "15 B2 00 01 00 00 00 00 00 00 00 00 00 01 4B 01 00 03 6E 61 6E 00 00"},
        {"newer version", "15 B2 00 02 00 00 00 00"},
        {"truncated", "15 B2 00 01 00 00 00 00 00 00"},
    };
    const size_t before = Bit::bits().size();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reader r(hex(c.bytes));
        EXPECT_EQ(Bit::load(&r.f), nullptr);
        EXPECT_TRUE(r.f.hasError());
    }
    EXPECT_EQ(Bit::bits().size(), before);
    EXPECT_TRUE(hooks.texts.isEmpty());
}

TEST_F(BitTest, ThumbnailsHaveTheirSizes)
{
    EXPECT_EQ(bn2->thumbImage().size(), QSize(100, 49));
    EXPECT_EQ(over4_r->thumbImage().size(), QSize(63, 50));
    EXPECT_EQ(Bit::bits()[31]->thumbImage().size(), QSize(200, 33));
    // The groove of a straight bit is drawn in black below the wood surface.
    const QImage img = st2->thumbImage();
    EXPECT_EQ(img.pixel(50, 0), qRgb(0, 0, 0));
    EXPECT_NE(img.pixel(2, 0), qRgb(0, 0, 0));
}

TEST_F(BitTest, DeeplyNestedCompositesAreRefused)
{
    // Each composite holds the next; the innermost is a standard ballnose.
    auto nested = [](int depth) {
        return written([&](Fio& f) {
            for (int i = 0; i < depth; ++i) {
                f.writeMagic(0x15B2, 1);
                f.writeInt(i); // a new object each time
                f.writeInt(0);
                f.writeString(QStringLiteral("Nest"));
                f.writeByte(Bit::Composite);
                f.writeShort(1);
            }
            f.writeMagic(0x15B2, 1);
            f.writeInt(depth);
            f.writeInt(0);
            f.writeString(bn2->name);
            f.writeByte((unsigned char)bn2->type);
            f.writeFloat(bn2->size);
            f.writeShort(short(bn2->angle));
            for (int i = 0; i < depth; ++i) {
                f.writeFloat(0);
                f.writeFloat(0);
            }
        });
    };
    Answers keep; // keep unknown composites as they are
    keep.set(QStringLiteral("Unknown Bit"), 0);
    const size_t before = Bit::bits().size();
    {
        Reader r(nested(2));
        r.f.setAnswers(keep);
        Bit* b = Bit::load(&r.f);
        ASSERT_NE(b, nullptr) << r.f.errorText().toStdString();
        EXPECT_EQ(b->type, Bit::Composite);
        ASSERT_EQ(b->members.size(), 1u);
        EXPECT_EQ(b->members[0].bit->type, Bit::Composite);
    }
    for (int depth : {40, 5000}) {
        Reader r(nested(depth));
        EXPECT_EQ(Bit::load(&r.f), nullptr) << depth;
        EXPECT_EQ(r.f.errorText(), QStringLiteral("Corrupted or not a recognized format.")) << depth;
    }
    // The two kept composites of the first record stay; nothing else joins.
    EXPECT_EQ(Bit::bits().size(), before + 2);
}

TEST_F(BitTest, VGrooveAnglesAndSizesOutOfRangeAreRefusedOnLoad)
{
    auto record = [](int angle, float size) {
        Bit odd(QStringLiteral("Odd V"), Bit::VGroove, size, angle);
        return written([&](Fio& f) { ASSERT_TRUE(odd.save(&f)); });
    };
    struct Case { int angle; float size; };
    for (const Case& c : {Case{0, 0.5f}, Case{-30, 0.5f}, Case{180, 0.5f}, Case{400, 0.5f},
                          Case{90, 1e30f}}) {
        Reader r(record(c.angle, c.size));
        EXPECT_EQ(Bit::load(&r.f), nullptr) << c.angle << " " << c.size;
        EXPECT_EQ(r.f.errorText(), QStringLiteral("Corrupted or not a recognized format."));
    }
    EXPECT_TRUE(hooks.texts.isEmpty());
    Reader r(record(90, 0.75f));
    EXPECT_EQ(Bit::load(&r.f), vg90);
}

TEST_F(BitTest, NearlyFlatConeStopsAtTheLargestFootprintValue)
{
    // Made in code, a 0-degree cone rises without end: its footprint values
    // stop at the largest short instead of wrapping round.
    Bit flat(QStringLiteral("Flat V"), Bit::VGroove, 0.5f, 0);
    int r = 0;
    const short* p = flat.getData(100, &r, 16);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(r, 24);
    const int n = 2 * r + 1;
    EXPECT_EQ(p[size_t(r) * n + r], 1); // the tip
    EXPECT_EQ(p[size_t(r) * n + r + 1], 32767);
    for (int i = 0; i < n * n; ++i)
        EXPECT_GE(p[i], 0);
}

TEST_F(BitTest, FootprintCacheIsBounded)
{
    Bit b(QStringLiteral("Cached"), Bit::Ballnose, 0.25f, 0);
    int r = 0;
    for (int i = 0; i < 200; ++i)
        ASSERT_NE(b.getData(50 + i, &r, 1), nullptr);
    EXPECT_LE(b.footprintsHeld(), 16u);
    // The footprint asked for last is still there and still right.
    const short* again = b.getData(249, &r, 1);
    EXPECT_EQ(again, b.getData(249, &r, 1));
    EXPECT_EQ(r, int(std::trunc(0.25 * 249 * 0.5 - 0.01)));
    // An old one is built again when asked for.
    const short* rebuilt = b.getData(50, &r, 1);
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(r, int(std::trunc(0.25 * 50 * 0.5 - 0.01)));
}

TEST_F(BitTest, NoTagPointsAtACompositeStillBeingRead)
{
    // Found by fuzzing: composite "Nverlay" has an unknown member composite
    // with no members, which once matched (or was converted to) the
    // composite still being read; that composite, replaced by a standard
    // bit when its record ended, was freed while the member's tag still
    // pointed at it, and the next record's reference to that tag returned
    // freed memory.
    Reader r(hex("15b20001000000000015000000074e7665726c617904000215b2000100000001000000"
                 "00000d302f34222040616c6c6e6f2d0104000000013000013015b2000100000001000530"
                 "302e32350005302e31323515b20001000000010004302e323595b20030000a"));
    std::vector<Bit*> loaded;
    for (int i = 0; i < 3; ++i) {
        Bit* b = Bit::load(&r.f);
        if (!b)
            break;
        loaded.push_back(b);
        const std::vector<Bit*> alive = Bit::bits();
        EXPECT_NE(std::find(alive.begin(), alive.end(), b), alive.end()) << "record " << i;
    }
    EXPECT_GE(loaded.size(), 2u);
    for (Bit* b : Bit::bits())
        if (std::find(startUpBits.begin(), startUpBits.end(), b) == startUpBits.end())
            delete b;
}
