// The upload road against the emulated programmer.
#include "bits/StandardBits.h"
#include "machine/card/tests/CardCopies.h"
#include "machine/card/tests/CardHistory.h"
#include "machine/emulator/tests/ProgramBuilder.h"
#include "machine/program/ProgramReader.h"
#include "machine/program/Script.h"
#include "machineroads/upload/CardDetails.h"
#include "machineroads/upload/CardFileState.h"
#include "machineroads/upload/tests/RoadFixture.h"
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/carving/Carving.h"
#include "model/compile/DemoBoard.h"
#include "model/cut/Cut.h"

#include <gtest/gtest.h>

namespace {

class FakeBoard : public UploadBoard
{
public:
    explicit FakeBoard(QByteArray program) : m_program(std::move(program)) {}
    QStringList hidden, deep, conform;
    bool cutOut = false, isRotary = false, isCo2 = false;
    QString path = "/projects/tray.mpc";
    QStringList hiddenCarvings() override { return hidden; }
    bool validateCarveDepth(QStringList& n) override
    {
        n = deep;
        return deep.isEmpty();
    }
    bool checkConform(QStringList& n) override
    {
        n = conform;
        return conform.isEmpty();
    }
    QByteArray compile(QString* error) override
    {
        if (m_program.isEmpty())
            *error = "Unsupported bit type used";
        return m_program;
    }
    bool hasCutOut() override { return cutOut; }
    bool rotary() const override { return isRotary; }
    bool co2Car() const override { return isCo2; }
    bool noScale() const override { return false; }
    QString filePath() const override { return path; }

private:
    QByteArray m_program;
};

const QByteArray& demoProgram()
{
    static const QByteArray program = [] {
        DemoBoardOptions options;
        options.cellsPerInch = 16;
        options.reliefs = 2;
        auto board = buildDemoBoard(options);
        board->synchronousRender = true;
        QString error;
        return board->compile(false, &error);
    }();
    return program;
}

} // namespace

TEST(UploadRoad, NamesFromTheProjectPath)
{
    EXPECT_EQ(uploadName(QString()), "Unnamed");
    EXPECT_EQ(uploadName("/a/b/tray.mpc"), "tray");
    EXPECT_EQ(uploadName("a.mpc.mpc"), "a");
}

TEST(UploadRoad, WritesTheCompiledProgramWithQualityWoodAndEstimates)
{
    ASSERT_FALSE(demoProgram().isEmpty());
    FormattedCard card;
    FakeBoard board(demoProgram());
    board.cutOut = true;
    ScriptedUser user;
    user.dialog = [](UploadRequest& r) {
        r.chosenName = r.name;
        r.quality = 3; // "Optimal", code 4
        r.wood = 1;    // softwood, code 256
        return true;
    };
    EXPECT_EQ(uploadBoard(board, user), UploadOutcome::Written);
    EXPECT_EQ(user.log, QStringList({"firmware and traces", "dialog"}));
    EXPECT_FALSE(flash_mounted());
    // Estimates: hardwood and softwood rows, rounded seconds, growing with
    // quality on this board.
    for (int w = 0; w < 2; ++w)
        for (int k = 0; k < 4; ++k)
            EXPECT_GT(user.lastRequest.times[w][k], 0u) << w << k;
    // A program of n bytes went over in ceil(n / 128) pieces plus the last report.
    EXPECT_EQ(user.progressCalls, int((demoProgram().size() + 127) / 128) + 1);

    const QByteArray written = cardFile("tray");
    ASSERT_EQ(written.size(), demoProgram().size());
    cutprogram::Program p;
    QString error;
    ASSERT_TRUE(cutprogram::readProgram(written, &p, &error)) << error.toStdString();
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(p.metadata.times[k], user.lastRequest.times[1][k]);
    EXPECT_EQ(p.metadata.boardKind, 0);
    // The same patches applied by hand give the same bytes.
    QByteArray expected = demoProgram();
    Script::setMetaData(expected, user.lastRequest.times[1], 0);
    ASSERT_TRUE(Script::resetQuality(expected, 4));
    ASSERT_TRUE(Script::resetWoodType(expected, 256));
    EXPECT_EQ(written, expected);
    EXPECT_EQ(uint8_t(written[42]), 4) << "quality byte";
}

TEST(UploadRoad, ChecksAndRefusalsUnmountOnlyAfterAMount)
{
    struct Case
    {
        const char* what;
        std::function<void(FakeBoard&, ScriptedUser&)> setup;
        UploadOutcome outcome;
        QStringList log;
    } cases[] = {
        {"hidden carvings, cancelled", [](FakeBoard& b, ScriptedUser& u) { b.hidden = {"", "x"}; u.okHidden = false; },
         UploadOutcome::Stopped, {"Hidden Carvings"}},
        {"hidden carvings on a CO2 car pass", [](FakeBoard& b, ScriptedUser& u) { b.hidden = {"x"}; b.isCo2 = true; u.dialog = [](UploadRequest&) { return false; }; },
         UploadOutcome::Cancelled, {"firmware and traces", "dialog"}},
        {"too deep", [](FakeBoard& b, ScriptedUser&) { b.deep = {"d"}; }, UploadOutcome::Stopped, {"Carvings Too Deep"}},
        {"too deep on a rotary board passes", [](FakeBoard& b, ScriptedUser& u) { b.deep = {"d"}; b.isRotary = true; u.dialog = [](UploadRequest&) { return false; }; },
         UploadOutcome::Cancelled, {"firmware and traces", "dialog"}},
        {"conforming vectors", [](FakeBoard& b, ScriptedUser&) { b.conform = {"v"}; }, UploadOutcome::Refused,
         {"Conforming Vectors Can Not Be Carved"}},
    };
    for (const Case& c : cases) {
        FormattedCard card;
        FakeBoard board(demoProgram());
        ScriptedUser user;
        c.setup(board, user);
        EXPECT_EQ(uploadBoard(board, user), c.outcome) << c.what;
        EXPECT_EQ(user.log, c.log) << c.what;
        EXPECT_FALSE(flash_mounted()) << c.what;
        flash_mount();
        EXPECT_TRUE(listFiles().empty()) << c.what;
        flash_unmount();
    }
    {
        FormattedCard card;
        FakeBoard empty{QByteArray()};
        ScriptedUser user;
        EXPECT_EQ(uploadBoard(empty, user), UploadOutcome::Refused);
        EXPECT_EQ(user.log, QStringList({"Project Error"}));
    }
    {
        // A program that carves nothing: "Project Blank" after the firmware step.
        FormattedCard card;
        emutest::ProgramBuilder p;
        p.projectInfo();
        p.setQuality(2);
        p.end();
        FakeBoard board(p.bytes);
        ScriptedUser user;
        EXPECT_EQ(uploadBoard(board, user), UploadOutcome::Refused);
        EXPECT_EQ(user.log, QStringList({"firmware and traces", "Project Blank"}));
        EXPECT_FALSE(flash_mounted());
    }
    {
        // The emulator's error ends the road with its code.
        FormattedCard card;
        emutest::ProgramBuilder p;
        p.flatBoard();
        p.header(0);
        p.end();
        FakeBoard board(p.bytes);
        ScriptedUser user;
        EXPECT_EQ(uploadBoard(board, user), UploadOutcome::Refused);
        EXPECT_EQ(user.log, QStringList({"firmware and traces", "Project Error"}));
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(user.lastRequest.times[0][k], 0u);
    }
}

TEST(UploadRoad, TheModelsHiddenCarvingsAndScalingFlagReachTheRoad)
{
    FormattedCard card;
    DemoBoardOptions options;
    options.cellsPerInch = 16;
    options.reliefs = 1;
    auto board = buildDemoBoard(options);
    Carving* hidden = nullptr;
    CarvingIterator it(board->nodes(TopFace));
    for (Carving* c = it.toFirst(); c && !hidden; c = it.next())
        if (c->type == Carving::ReliefPattern)
            hidden = c;
    ASSERT_NE(hidden, nullptr);
    hidden->setName("Leaf");
    hidden->hide(true, false);
    ModelUploadBoard road(*board, "/projects/tray.mpc");
    EXPECT_EQ(road.hiddenCarvings(), QStringList({"Leaf"}));
    ScriptedUser user;
    user.okHidden = false;
    EXPECT_EQ(uploadBoard(road, user), UploadOutcome::Stopped);
    EXPECT_EQ(user.log, QStringList({"Hidden Carvings"}));

    hidden->hide(false, false);
    board->noScale = true;
    ScriptedUser informed;
    informed.dialog = [](UploadRequest&) { return false; };
    EXPECT_EQ(uploadBoard(road, informed), UploadOutcome::Cancelled);
    EXPECT_EQ(informed.log, QStringList({"Scaling Disabled", "firmware and traces", "dialog"}));
}

TEST(UploadRoad, ACarvingAFailedCompileNamesStaysSelectedThroughTheChecks)
{
    // A groove deeper than a cut program holds (255 cells at 128 cells per
    // inch): the compile names and selects it, and the conform check that
    // the road runs next (which selects what it finds) leaves it selected.
    initStandardBits();
    DemoBoardOptions options;
    options.cellsPerInch = 128;
    options.thicknessInches = 3;
    options.reliefs = 0;
    auto board = buildDemoBoard(options);
    auto* groove = new Carving(board.get(), TopFace, Carving::VectorOutline);
    groove->setName("Deep");
    groove->addVertex(Dim(40), Dim(60), Vertex::VDimension, Vertex::LineForm, Vertex::ICorner, nullptr);
    groove->addVertex(Dim(300), Dim(60), Vertex::VDimension, Vertex::LineForm, Vertex::ICorner, nullptr);
    groove->cut->bit = bn8;
    groove->cut->depth = Dim(300);
    groove->setDirty();
    ModelUploadBoard road(*board, "/projects/deep.mpc");
    QString error;
    EXPECT_TRUE(road.compile(&error).isEmpty());
    EXPECT_TRUE(error.contains("the carving \"Deep\"")) << error.toStdString();
    QStringList names;
    EXPECT_TRUE(road.checkConform(names));
    EXPECT_TRUE(names.isEmpty());
    EXPECT_TRUE(groove->isSelected());
}

TEST(UploadRoad, CompilingForTheCardLeavesTheBoardsRendersInTheBackground)
{
    // The board stays open in its window after an upload: its later renders
    // must not run on the window's thread.
    initStandardBits();
    DemoBoardOptions options;
    options.cellsPerInch = 16;
    options.reliefs = 1;
    auto board = buildDemoBoard(options);
    ModelUploadBoard road(*board, "/projects/tray.mpc");
    QString error;
    EXPECT_FALSE(road.compile(&error).isEmpty()) << error.toStdString();
    EXPECT_FALSE(board->synchronousRender);
}

TEST(UploadRoad, ConfirmedOverwriteKeepsTheOldFileUntilTheNewOneIsComplete)
{
    FormattedCard card;
    ASSERT_EQ(flash_mount(), 0);
    ASSERT_EQ(putFile("tray", pattern(5000)), 0);
    const int old = findFile("tray");
    flash_unmount();

    // The power goes half way: the old file is still there and nothing else
    // reads as a valid file.
    {
        FakeBoard board(demoProgram());
        ScriptedUser user;
        user.dialog = [old](UploadRequest& r) {
            r.chosenName = r.name;
            r.replaceAddress = old;
            return true;
        };
        card.card->powerCutAfter = demoProgram().size() / 2;
        const UploadOutcome o = uploadBoard(board, user);
        EXPECT_EQ(o, UploadOutcome::WriteFailed);
        card.card->restorePower();
        flash_reset();
        ASSERT_EQ(flash_mount(), 0);
        int valid = 0;
        for (const CardFile& f : cardFiles()) {
            std::vector<char> data;
            if (getFile(f.address, data) == 0) {
                ++valid;
                EXPECT_EQ(data, pattern(5000));
            }
        }
        EXPECT_EQ(valid, 1);
        flash_unmount();
    }
    // A write that fails half way (the card is full) leaves no new file:
    // the road warns of the shortage, goes on, and the write fails.
    {
        ASSERT_EQ(flash_mount(), 0);
        ASSERT_EQ(putFile("filler", pattern(flash_freespace() - 1000)), 0);
        const std::vector<std::string> before = listFiles();
        flash_unmount();
        FakeBoard board(demoProgram());
        ScriptedUser user;
        int code = 0;
        EXPECT_EQ(uploadBoard(board, user, &code), UploadOutcome::WriteFailed);
        EXPECT_EQ(code, FLASH_EFULL);
        EXPECT_EQ(user.log, QStringList({"Insufficient Space", "firmware and traces", "dialog", "Flash Error"}));
        ASSERT_EQ(flash_mount(), 0);
        EXPECT_EQ(listFiles(), before);
        ASSERT_EQ(flash_delete(findFile("filler")), 0);
        flash_unmount();
    }
    // A damaged card, where not even the deletion can be written: what is
    // left never reads as a valid file.
    {
        FakeBoard board(demoProgram());
        ScriptedUser user;
        user.onProgress = [&](int done, int) {
            if (done == 1024) {
                card.card->badFrom = 0x40000;
                card.card->badTo = 1 << 20;
            }
        };
        EXPECT_EQ(uploadBoard(board, user), UploadOutcome::WriteFailed);
        card.card->badFrom = card.card->badTo = -1;
        flash_reset();
        ASSERT_EQ(flash_mount(), 0);
        for (const CardFile& f : cardFiles()) {
            std::vector<char> data;
            if (f.info.size != 5000) {
                EXPECT_NE(getFile(f.address, data), 0);
            }
        }
        flash_unmount();
    }
    // Confirmed and written: only the new file remains.
    {
        FakeBoard board(demoProgram());
        ScriptedUser user;
        ASSERT_EQ(flash_mount(), 0);
        const int now = findFile("tray");
        flash_unmount();
        user.dialog = [now](UploadRequest& r) {
            r.chosenName = r.name;
            r.replaceAddress = now;
            return true;
        };
        EXPECT_EQ(uploadBoard(board, user), UploadOutcome::Written);
        ASSERT_EQ(flash_mount(), 0);
        EXPECT_EQ(listFiles(), std::vector<std::string>{"tray"});
        flash_unmount();
        EXPECT_EQ(cardFile("tray").size(), demoProgram().size());
    }
}

// File › Upload over a project's name, the power cut while the old file
// is deleted (the new one written and closed, two of the old one's blocks
// freed): the card tells the copies apart, the old one part deleted, the
// new one whole. The name reads the new program; the old copy is listed
// part deleted and refused as damaged, never as a name two files share.
// Uploaded again over the name, the program replaces both copies.
TEST(UploadRoad, AReplaceCutWhileTheOldFileIsDeletedLeavesTheNewOneReadByItsName)
{
    ASSERT_FALSE(demoProgram().isEmpty());
    FormattedCard card;
    ASSERT_EQ(flash_mount(), 0);
    const std::vector<char> old = pattern(9000, 3);
    int oldAt = 0;
    ASSERT_EQ(putFile("tray", old, &oldAt), 0);
    const int blk = flash_geometry().blksize;
    // The old file's blocks: its header and data blocks (its index fits in
    // the header); a delete marks each dead with two bytes, the header last.
    const long oldBlocks = 1 + (long(old.size()) + blk - 1) / blk;
    ASSERT_LT((long(old.size()) + blk - 1) / blk, (blk - 68) / 4);
    flash_unmount();
    const copies::Image base = card.card->bytes();
    const auto upload = [&] {
        FakeBoard board(demoProgram());
        ScriptedUser user;
        user.dialog = [&](UploadRequest& r) {
            r.chosenName = r.name;
            r.replaceAddress = oldAt;
            return true;
        };
        return uploadBoard(board, user);
    };
    // Uncut: what the replace programs, and the program it leaves.
    const long before = card.card->bytesProgrammed;
    ASSERT_EQ(upload(), UploadOutcome::Written);
    const long total = card.card->bytesProgrammed - before;
    const QByteArray written = cardFile("tray");
    ASSERT_EQ(written.size(), demoProgram().size());

    card.card->bytes() = base;
    card.card->powerCutAfter = total - 2 * oldBlocks + 4;
    EXPECT_EQ(upload(), UploadOutcome::WriteFailed);
    card.card->restorePower();
    flash_reset();
    ASSERT_EQ(flash_mount(), 0);
    std::vector<int> trays;
    for (const CardFile& f : cardFiles())
        if (std::string(f.info.name) == "tray")
            trays.push_back(f.address);
    ASSERT_EQ(trays.size(), 2u) << "the cut left both copies";
    const int oldCopy = trays[0] == oldAt ? trays[0] : trays[1], newCopy = trays[0] == oldAt ? trays[1] : trays[0];
    ASSERT_EQ(oldCopy, oldAt);
    // The bytes show it: the old copy's last two data blocks marked dead.
    EXPECT_TRUE(copies::partDeleted(*card.card, blk, oldCopy));
    EXPECT_FALSE(copies::partDeleted(*card.card, blk, newCopy));
    EXPECT_EQ(copies::byName(*card.card, blk, newCopy), copies::ByName::Owner);
    bool part = false;
    ASSERT_EQ(flash_partdeleted(oldCopy, &part), 0);
    EXPECT_TRUE(part);
    ASSERT_EQ(flash_partdeleted(newCopy, &part), 0);
    EXPECT_FALSE(part);
    int named = 0;
    ASSERT_EQ(flash_findname("tray", FLASH_TYPE_PROJECT, &named), 0);
    EXPECT_EQ(named, newCopy);
    std::vector<char> back;
    ASSERT_EQ(getFile(named, back), 0);
    EXPECT_EQ(QByteArray(back.data(), qsizetype(back.size())), written);
    EXPECT_EQ(getFile(oldCopy, back), FLASH_EDATA);
    EXPECT_EQ(cardFileDamage(newCopy), 0);
    EXPECT_EQ(cardFileDamage(oldCopy), FLASH_EDATA);
    ProgramDetails details;
    EXPECT_EQ(readCardProgramDetails(newCopy, &details), 0);
    EXPECT_EQ(readCardProgramDetails(oldCopy, &details), FLASH_EDATA);
    flash_unmount();

    // The same upload again: both copies go, the program stays.
    EXPECT_EQ(upload(), UploadOutcome::Written);
    ASSERT_EQ(flash_mount(), 0);
    EXPECT_EQ(listFiles(), std::vector<std::string>{"tray"});
    flash_unmount();
    EXPECT_EQ(cardFile("tray"), written);
}

// What every sweep of a replace shows, whatever the card: no failure; the
// name read at every cut but the one where both copies are whole (the
// new one closed, nothing of the old one freed yet), which the card cannot
// tell from a name a cleared bit gave another file; and where the rules
// differ, only the old copy part deleted beside the whole new one, which
// the rule before refused and the rule now reads.
namespace {
void expectReplaceTally(const copies::Tally& t, const std::string& table)
{
    std::ostringstream first;
    for (size_t i = 0; i < std::min<size_t>(t.failures.size(), 12); ++i)
        first << t.failures[i] << '\n';
    EXPECT_TRUE(t.failures.empty()) << t.failures.size() << " failures:\n" << first.str();
    EXPECT_EQ(t.now[copies::Nothing], 1) << table;
    ASSERT_EQ(t.differences.size(), 1u) << table;
    EXPECT_EQ(t.differences.begin()->first,
              "nothing before, the road's file now: 1 old copy part deleted, 1 new copy whole");
    EXPECT_EQ(t.differences.begin()->second, t.now[copies::Fresh] - t.before[copies::Fresh]);
    EXPECT_EQ(t.differences.begin()->second, t.before[copies::Nothing] - t.now[copies::Nothing]);
    EXPECT_EQ(t.before[copies::Before], t.now[copies::Before]);
    ::testing::Test::RecordProperty("cuts", int(t.cuts));
    ::testing::Test::RecordProperty("differences", int(t.differences.begin()->second));
}
} // namespace

// File › Upload over a project's name on a card with a history, cut by
// the power after every byte the replace programs (the new program
// written, then the old file deleted), the rule before (a name two
// finished files have is refused) and the rule now side by side on each
// cut card. Every cut reads the old program or the new one by the name
// but where both copies are whole (the new one closed, nothing of the old
// one freed yet): the card cannot tell those from a name a cleared bit
// gave another file, and refuses the name. The rule before refused every
// cut that left the old copy part deleted beside the new one.
TEST(UploadRoad, EveryCutOfAReplaceReadsTheOldOrTheNewProgramByItsName)
{
    EmulatedCardScope scope(history::kTotal, history::kSector);
    scope.card->strict = false;
    ASSERT_EQ(flash_format(nullptr), 0);
    ASSERT_EQ(flash_mount(), 0);
    const history::Made made = history::makeStructuredHistory(*scope.card);
    const history::Files files = history::readable();
    ASSERT_EQ(files, made.files);
    const int free = flash_freespace(), blk = flash_geometry().blksize;
    // The largest file a second copy of fits beside.
    std::string name;
    for (const auto& [n, data] : files)
        if (int(data.size()) <= free && (name.empty() || data.size() > files.at(name).size()))
            name = n;
    ASSERT_FALSE(name.empty());
    ASSERT_GT(files.at(name).size(), size_t(2 * blk));
    const std::vector<char> fresh = pattern(int(files.at(name).size()) - 101, 61);
    const copies::Image base = scope.card->bytes();
    flash_unmount();

    const copies::Road replace{"upload over the name", name, fresh, [&] {
                                   int at = 0;
                                   if (const int rc = flash_findname(name.c_str(), FLASH_TYPE_PROJECT, &at); rc != 0)
                                       return rc;
                                   return writeProjectFile(makeInfo(name.c_str()),
                                                           QByteArray(fresh.data(), qsizetype(fresh.size())), at);
                               }};
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    const long stride = 7;
#else
    const long stride = 1;
#endif
    const copies::Tally t = copies::sweep(*scope.card, base, files, replace, stride);
    const std::string table = copies::table(replace.label + " " + name, t);
    std::fputs(table.c_str(), stdout);
    EXPECT_GT(t.cuts, t.programmed / stride);
    expectReplaceTally(t, table);
}

// File › Upload onto a card with a history of structured and random files,
// where one cleared bit in a block's number makes it repeat the number of
// another file's block, both giving that file's check word: the program is
// written and reads back, uploaded again over its name it replaces the
// first, the file that cannot be told apart stays refused as damaged, and
// every other file reads as put.
TEST(UploadRoad, OntoACardWithAHistoryAndAClearedBitWritesTheProgramAndKeepsEveryOtherFile)
{
    ASSERT_FALSE(demoProgram().isEmpty());
    EmulatedCardScope scope(0x40000 + 12 * (64 << 10), 64 << 10);
    scope.card->strict = false;
    ASSERT_EQ(flash_format(nullptr), 0);
    ASSERT_EQ(flash_mount(), 0);
    const history::Made made = history::makeStructuredHistory(*scope.card);
    const history::Layouts files = history::layouts(*scope.card);
    const FlashGeometry g = flash_geometry();
    flash_unmount();

    // The first bit of a data block's number whose clearing leaves another
    // file's bytes impossible to tell apart (judged from the card's bytes).
    const auto [damaged, refused] = makeAmbiguous(*scope.card, files, g.blksize);
    ASSERT_FALSE(refused.empty()) << "no cleared bit makes a file impossible to tell apart";

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "a new program" : "the program again, over its name");
        FakeBoard board(demoProgram());
        ScriptedUser user;
        int existing = 0;
        if (round == 1) {
            ASSERT_EQ(flash_mount(), 0);
            existing = findFile("tray");
            flash_unmount();
        }
        user.dialog = [existing](UploadRequest& r) {
            r.chosenName = r.name;
            r.replaceAddress = existing;
            return true;
        };
        EXPECT_EQ(uploadBoard(board, user), UploadOutcome::Written);
        ASSERT_EQ(flash_mount(), 0);
        EXPECT_EQ(listFiles().size(), made.files.size() + 1);
        const history::Files now = history::readable();
        ASSERT_EQ(now.count("tray"), 1u);
        EXPECT_EQ(now.at("tray").size(), size_t(demoProgram().size()));
        for (const auto& [name, data] : made.files) {
            if (name == damaged || name == refused) {
                EXPECT_EQ(now.count(name), 0u) << name;
                continue;
            }
            EXPECT_EQ(now.count(name) ? now.at(name) : std::vector<char>{}, data) << name;
        }
        std::vector<char> back;
        EXPECT_EQ(getFile(findFile(refused.c_str()), back), FLASH_EDATA);
        flash_unmount();
    }
}

// File › Upload over a name two files share: one cleared bit in a header's
// name ("y00", 0x79, becomes "x00", 0x78) leaves two projects named x00,
// and nothing tells which one the user chose to replace (the row's
// address, the other row's, or none). Replacing would delete the other's
// bytes too, so the write is refused before anything changes: "Flash
// Error" with the card's words, the card's bytes as they were. The card
// manager's reader of a project's details refuses both files too.
TEST(UploadRoad, OverANameTwoFilesShareNothingIsWrittenAndNeitherIsDeleted)
{
    FormattedCard card;
    ASSERT_EQ(flash_mount(), 0);
    int x = 0, y = 0;
    ASSERT_EQ(putFile("x00", pattern(3000, 1), &x), 0);
    ASSERT_EQ(putFile("y00", pattern(10321, 2), &y), 0);
    flash_unmount();
    std::vector<std::uint8_t>& b = card.card->bytes();
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(&b[size_t(y)]), 4), std::string("y00\0", 4));
    b[size_t(y)] &= 0xFE;
    const std::vector<std::uint8_t> before = b;
    for (const int replace : {y, x, 0}) {
        SCOPED_TRACE(testing::Message() << "replacing the file at " << replace);
        FakeBoard board(demoProgram());
        ScriptedUser user;
        user.dialog = [replace](UploadRequest& r) {
            r.chosenName = QStringLiteral("x00");
            r.replaceAddress = replace;
            return true;
        };
        int code = 0;
        EXPECT_EQ(uploadBoard(board, user, &code), UploadOutcome::WriteFailed);
        EXPECT_EQ(code, FLASH_ESAMENAME);
        EXPECT_EQ(user.log.last(), QStringLiteral("Flash Error"));
        EXPECT_TRUE(b == before) << "the card changed";
    }
    ASSERT_EQ(flash_mount(), 0);
    for (const int at : {x, y}) {
        ProgramDetails details;
        EXPECT_EQ(readCardProgramDetails(at, &details), FLASH_ESAMENAME);
        EXPECT_EQ(cardFileDamage(at), FLASH_ESAMENAME) << "the card manager lists it as a read error";
    }
    flash_unmount();
}

// A put that must compact on a card left with no spare (a worn state byte)
// fails with the card's I/O error: the road's message names the worn card,
// not the link, and no file is left. Other failures keep the card's words.
TEST(UploadRoad, APutOnACardWithAWornSpareStateNamesTheCardNotTheLink)
{
    ASSERT_FALSE(demoProgram().isEmpty());
    EmulatedCardScope scope(history::kTotal, history::kSector);
    ASSERT_EQ(flash_format(nullptr), 0);
    ASSERT_EQ(flash_mount(), 0);
    const history::Made made = history::makeStructuredHistory(*scope.card);
    wearSpareState(*scope.card);
    ASSERT_EQ(flash_mount(), 0);
    ASSERT_EQ(flash_geometry().freesec, 0) << "no spare left";
    EXPECT_EQ(writeProjectFile(makeInfo("probe"), demoProgram(), 0), FLASH_EIO);
    const QString worn = cardWriteErrorText(FLASH_EIO);
    EXPECT_TRUE(worn.startsWith("The memory card is worn or damaged")) << worn.toStdString();
    EXPECT_FALSE(worn.contains("I/O Error"));
    flash_unmount();

    FakeBoard board(demoProgram());
    ScriptedUser user;
    int code = 0;
    EXPECT_EQ(uploadBoard(board, user, &code), UploadOutcome::WriteFailed);
    EXPECT_EQ(code, FLASH_EIO);
    ASSERT_FALSE(user.texts.isEmpty());
    EXPECT_EQ(user.log.last(), "Flash Error");
    EXPECT_EQ(user.texts.last(), "Error writing to flash device: " + worn);
    ASSERT_EQ(flash_mount(), 0);
    EXPECT_EQ(listFiles().size(), made.files.size()) << "no file is left of the failed put";
    // Unmounted, or on a card with a spare, the card's own words stay.
    flash_unmount();
    EXPECT_EQ(cardWriteErrorText(FLASH_EIO), "I/O Error");
    {
        FormattedCard sound;
        ASSERT_EQ(flash_mount(), 0);
        ASSERT_NE(flash_geometry().freesec, 0);
        const struct
        {
            int code;
            const char* text;
        } cases[] = {{FLASH_EIO, "I/O Error"},
                     {FLASH_EDAMAGED, "Flash is damaged or cannot be written"},
                     {FLASH_EFULL, "Flash card is full"}};
        for (const auto& c : cases)
            EXPECT_EQ(cardWriteErrorText(c.code), c.text);
        flash_unmount();
    }
}
