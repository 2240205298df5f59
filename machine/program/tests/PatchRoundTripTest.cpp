// The patches the upload makes to a finished program (its times, version
// and board kind in the metadata block, the quality and the wood type) come
// back as they were made: a patched program reads, patching it again with
// the same values changes no byte, and nothing outside the patched fields
// changes.
#include "machine/program/ProgramReader.h"
#include "machine/program/Script.h"
#include "relief/pattern/tests/RandomRelief.h"
#include "tests/common/Fixture.h"
#include "tests/common/Property.h"

#include <set>

namespace {

struct Patch
{
    unsigned times[4];
    int boardKind, quality, wood;
};

// Reads the program, then patches it as the upload does; a program without
// a board header takes no wood type.
roundtrip::LoadSave patcher(const Patch& p)
{
    return [p](const QByteArray& in) {
        roundtrip::Saved s;
        cutprogram::Program read;
        s.loaded = cutprogram::readProgram(in, &read, &s.error);
        if (!s.loaded)
            return s;
        QByteArray b = in;
        const bool boardHeader = read.commands.size() > 2 && read.commands[2].kind == cutprogram::Kind::BoardHeader;
        if (Script::setMetaData(b, p.times, p.boardKind) && Script::resetQuality(b, p.quality)
            && (!boardHeader || Script::resetWoodType(b, p.wood)))
            s.bytes = b;
        else
            s.error = QStringLiteral("a patch was refused");
        return s;
    };
}

TEST(PatchRoundTrip, FixturesWithRandomPatches)
{
    std::vector<QByteArray> programs;
    for (const char* name : {"empty", "runlength", "shared_raster", "chained_vector", "nested_cutouts",
                             "drill_rout_keyhole", "legacy_footer"})
        programs.push_back(fixture::read("cutprogram", QString::fromLatin1(name) + ".cut"));
    property::forSeeds("cut program patches", 200, [&](std::uint32_t seed) {
        randomrelief::Rng r(seed);
        const QByteArray& program = programs[size_t(r.integer(0, int(programs.size()) - 1))];
        Patch p;
        for (unsigned& t : p.times)
            t = r.chance(0.2) ? 0u : r.chance(0.1) ? 0xFFFFFFFFu : unsigned(r.integer(1, 1 << 30));
        p.boardKind = r.integer(0, 2);
        p.quality = r.integer(1, 4);
        p.wood = r.chance(0.5) ? 0x100 : 0x180;
        const roundtrip::Outcome o = roundtrip::check(program, patcher(p));
        ASSERT_TRUE(o.loaded && o.holds) << "seed " << seed << ": " << qPrintable(o.detail);

        // What was patched reads back.
        cutprogram::Program back;
        QString error;
        ASSERT_TRUE(cutprogram::readProgram(o.first, &back, &error)) << qPrintable(error);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(back.metadata.slotNumbers[i], i);
            EXPECT_EQ(back.metadata.times[i], p.times[i]);
        }
        EXPECT_EQ(back.metadata.boardKind, p.boardKind);
        EXPECT_EQ(back.commands[1].value("quality"), p.quality);
        const bool boardHeader = back.commands[2].kind == cutprogram::Kind::BoardHeader;
        if (boardHeader) {
            EXPECT_EQ(back.commands[2].value("flags") & 0x180, p.wood);
        }

        // Only the patched bytes differ: the quality byte, the wood bits,
        // and the values of the metadata entries.
        const int meta = Script::getMetaDataOffset(program);
        ASSERT_GT(meta, 0);
        std::set<qsizetype> patched{42, 59, 60};
        for (qsizetype i = meta + 4; i < meta + back.metadata.length; ++i)
            patched.insert(i);
        ASSERT_EQ(o.first.size(), program.size());
        for (qsizetype i = 0; i < program.size(); ++i)
            if (!patched.count(i)) {
                ASSERT_EQ(o.first[i], program[i]) << "seed " << seed << " offset " << i;
            }
    });
}

} // namespace
