// Board and group records and project files: round trips, checksums,
// damaged input and limits.
#include "model/board/tests/ProjectRecordUtil.h"
#include "tests/common/UnderSanitizer.h"

namespace {

using namespace recordtest;

TEST(ProjectRecord, WrittenReadAndWrittenAgainIsByteIdentical)
{
    Sample s = makeSample();
    const QByteArray first = encode(*s.board);
    ASSERT_TRUE(first.startsWith(QByteArray("QELB\x00\x01\x00\x1E\x58\x00\x12", 11)));
    // The stored sample project keeps today's format fixed.
    fixture::writeIfAsked("project", "sample.mpc", first);
    EXPECT_EQ(fixture::read("project", "sample.mpc"), first);

    QString error;
    auto back = decode(first, &error);
    ASSERT_TRUE(back) << qPrintable(error);
    EXPECT_EQ(tree(*back), tree(*s.board));
    const QByteArray second = encode(*back);
    EXPECT_TRUE(fixture::roundTrips(first, [](const QByteArray& in) {
        auto b = decode(in);
        return b ? encode(*b) : QByteArray();
    }));
    EXPECT_EQ(second.size(), first.size());

    // What came back is linked as it was.
    const Board& b = *back;
    EXPECT_EQ(b.name, "sample");
    EXPECT_TRUE(b.rotary);
    EXPECT_EQ(b.skinTexture, "oak");
    EXPECT_EQ(b.tracingImage.size(), QSize(4, 3));
    Carving* shape = nullptr;
    Carving* mirror = nullptr;
    Carving* slave = nullptr;
    Carving* sweep = nullptr;
    CarvingIterator it(b.nodes(TopFace));
    for (Carving* c = it.toFirst(); c; c = it.next()) {
        if (c->name() == "shape")
            shape = c;
        else if (c->name() == "mirror")
            mirror = c;
        else if (c->name() == "slave")
            slave = c;
        else if (c->name() == "sweep")
            sweep = c;
    }
    ASSERT_TRUE(shape && mirror && slave && sweep);
    EXPECT_EQ(mirror->master, shape);
    EXPECT_EQ(slave->master, shape);
    EXPECT_EQ(mirror->cut, shape->cut) << "copies share their master's cut";
    EXPECT_EQ(shape->cut->carving, shape);
    EXPECT_TRUE(shape->copies.contains(mirror));
    ASSERT_TRUE(sweep->sweepMate);
    EXPECT_EQ(sweep->sweepMate->name(), "rail");
    ASSERT_TRUE(shape->cut->mate);
    EXPECT_EQ(shape->cut->mate->mate, shape->cut);
    EXPECT_EQ(shape->cut->bit, bn4);
    EXPECT_FLOAT_EQ(shape->hTilt, 12.5f);
    EXPECT_FALSE(shape->floorFeather);
    EXPECT_TRUE(sweep->floorFeather);
    EXPECT_EQ(shape->reservedTexts, QStringList({"one", "two"}));
    EXPECT_EQ(shape->cut->diameter.value(), 5);
}

TEST(ProjectRecord, TheStoredSampleReadsAndWritesBackUnchanged)
{
    initStandardBits();
    const QByteArray stored = fixture::read("project", "sample.mpc");
    EXPECT_TRUE(fixture::roundTrips(stored, [](const QByteArray& in) {
        auto b = decode(in);
        return b ? encode(*b) : QByteArray();
    }));
}

TEST(ProjectRecord, ALinkedCopyWrittenBeforeItsMasterStillSharesItsCut)
{
    initStandardBits();
    Board b(100, 500, 500, 20, Inches, "order");
    Carving* master = outline(b, TopFace, "master", 10, 10);
    auto* copy = new Carving(master, MirrorV, D<Dim>());
    copy->setName(QStringLiteral("copy"));
    // The copy is placed first, so its record carries the master's.
    ASSERT_EQ(b.nodes(TopFace).first(), copy);
    const QByteArray bytes = encode(b);
    auto back = decode(bytes);
    ASSERT_TRUE(back);
    Carving* c = static_cast<Carving*>(back->nodes(TopFace).at(0));
    Carving* m = static_cast<Carving*>(back->nodes(TopFace).at(1));
    EXPECT_EQ(c->master, m);
    EXPECT_EQ(c->cut, m->cut);
    EXPECT_EQ(m->cut->carving, m);
    EXPECT_EQ(encode(*back), bytes);
}

// Every kind of tied copy made of a copy: the copy of the copy is placed
// first, so its record carries its master's, which carries the top's. The
// stored file (copy-of-copy.mpc) was written by our own writer and pins the
// bytes as a regression only; what is checked independently is who shares
// and who owns each cut once read.
TEST(ProjectRecord, CopiesOfCopiesShareOneCutOwnedByTheTop)
{
    initStandardBits();
    const std::vector<MirrorType> kinds = {MirrorH, MirrorV, MirrorBoth, MirrorSlave};
    Board b(100, 1000, 500, 50, Inches, "copies");
    b.authorId = b.ownerId = Base32(QStringLiteral("AUTHER"));
    b.boardId = Base32(QStringLiteral("COPIES"));
    for (size_t i = 0; i < kinds.size(); ++i) {
        Carving* top = outline(b, TopFace, "top", 50 + 200 * double(i), 50);
        top->cut->bit = bn8;
        top->cut->depth = Dim(10);
        auto* mid = new Carving(top, kinds[i], D<Dim>(Dim(0), Dim(100)));
        mid->setName(QStringLiteral("mid"));
        auto* low = new Carving(mid, kinds[i], D<Dim>(Dim(0), Dim(200)));
        low->setName(QStringLiteral("low"));
        ASSERT_EQ(low->cut, top->cut);
    }
    const QByteArray written = encode(b);
    fixture::writeIfAsked("project", "copy-of-copy.mpc", written);
    const QByteArray stored = fixture::read("project", "copy-of-copy.mpc");
    EXPECT_EQ(stored, written);

    QString error;
    auto back = decode(stored, &error);
    ASSERT_TRUE(back) << qPrintable(error);
    int families = 0;
    for (CarvingNode* n : back->nodes(TopFace)) {
        auto* low = static_cast<Carving*>(n);
        if (low->name() != "low")
            continue;
        ++families;
        ASSERT_TRUE(low->master && low->master->master);
        Carving* mid = low->master;
        Carving* top = mid->master;
        EXPECT_EQ(top->master, nullptr);
        EXPECT_EQ(low->cut, top->cut);
        EXPECT_EQ(mid->cut, top->cut);
        EXPECT_EQ(top->cut->carving, top) << "mirror type " << low->mirrorType;
        EXPECT_EQ(top->cut->bit, bn8);
    }
    EXPECT_EQ(families, int(kinds.size()));
    back->synchronousRender = true;
    back->render();
    const QByteArray program = back->compile(false, &error);
    EXPECT_FALSE(program.isEmpty()) << qPrintable(error);
    EXPECT_EQ(encode(*back), stored);
    back.reset(); // each cut freed once (the address sanitizer build checks)
}

TEST(ProjectRecord, AChangedChecksumCharacterFailsTheBoard)
{
    Sample s = makeSample();
    QByteArray bytes = encode(*s.board);
    // The record ends with the checksum text: a u16 length and its digits.
    const int length = 26; // two 13-digit packets
    const int at = lastStringOffset(bytes, length);
    ASSERT_EQ(uchar(bytes[at - 1]), length);
    bytes[at + 3] = bytes[at + 3] == 'A' ? 'B' : 'A';
    QString error;
    EXPECT_FALSE(decode(bytes, &error));
    EXPECT_EQ(error, "Checksum failed on Board::load");
}

TEST(ProjectRecord, TruncatedAndDamagedFilesFailCleanly)
{
    Sample s = makeSample();
    const QByteArray bytes = encode(*s.board);
    std::vector<int> cuts {int(bytes.size()) - 1, int(bytes.size()) - 20};
    for (int n = 0; n < bytes.size(); n += bytes.size() / 23 + 1)
        cuts.push_back(n);
    for (int n : cuts) {
        SCOPED_TRACE(n);
        QString error;
        EXPECT_FALSE(decode(bytes.left(n), &error));
        EXPECT_FALSE(error.isEmpty());
    }
    // Every byte of the scrambled body is covered by the checksum.
    for (int at : {40, int(bytes.size()) / 2, int(bytes.size()) - 40}) {
        QByteArray bad = bytes;
        bad[at] = char(bad[at] ^ 0x5A);
        QString error;
        EXPECT_FALSE(decode(bad, &error)) << at;
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(ProjectRecord, SizesOutsideTheLimitsFail)
{
    // upm, then L, W, T of a version-4 record (no key, no scrambling).
    // The last column is the fourth of the six reserved integers, which
    // must be 0.
    struct Case
    {
        int upm, l, w, t;
        bool ok;
        int reserved = 0;
        int measure = 0;
    } cases[] = {{100, 10, 10, 10, true}, {0, 10, 10, 10, false}, {2049, 10, 10, 10, false},
        {100, 200001, 10, 10, false}, {100, 10, 0, 10, false}, {2048, 200000, 200000, 10, false},
        {128, 17000, 17000, 10, false}, // maps of 1.1 GB each
        {100, 10, 10, 10, false, 1},
        // A measure system other than centimetres counts in inches and is
        // kept as it was read.
        {100, 10, 10, 10, true, 0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.upm * 1000 + c.l);
        Board anchors(100, 10, 10, 10, Inches, "a");
        const QByteArray bytes = testutil::written([&](Fio& f) {
            f.writeMagic(Magic::Board, 4);
            writeNewTag(f, Magic::Board);
            f.writeInt(0); // flags
            f.writeString(QStringLiteral("limits"));
            f.writeByte((unsigned char)c.measure);
            f.writeShort(short(c.upm));
            f.writeShort(0);
            f.writeInt(c.l);
            f.writeInt(c.w);
            f.writeInt(c.t);
            for (int i = 0; i < 6 + 6; ++i)
                f.writeInt(i == 6 + 3 ? c.reserved : 0);
            for (int i = 0; i < 18; ++i)
                anchors.anchorAt(i)->saveRegister(&f);
            f.writeMagic(Magic::ConstraintList, 1);
            ConsValue::zero()->saveRegister(&f);
            f.writeInt(0);
        });
        testutil::Reader r(bytes);
        std::unique_ptr<Board> b(Board::load(&r.f));
        EXPECT_EQ(b != nullptr, c.ok) << qPrintable(r.f.errorText());
        if (b) {
            EXPECT_EQ(int(b->measureSystem), c.measure);
            EXPECT_EQ(b->unitsPerInch, float(c.upm));
        }
    }
}

// A project holding a constraint its points do not meet (two horizontal
// distances between the same two points that disagree: no move meets
// both) opens with that one unapplied and named for the user, and saves it
// back: the bytes come back the same, load after load, and no point moves.
TEST(ProjectRecord, AConstraintNotMetIsKeptNamedAndSavedAgain)
{
    Sample s = makeSample();
    Vertex* a = s.shape->vertices().at(0);
    Vertex* b = s.shape->vertices().at(1);
    ASSERT_EQ(double(b->x()) - double(a->x()), 40.0);
    (new DistanceCons(a, b, ConsValue::global(Dim(40), true), Constraint::X, nullptr))->activate(SolveNone, nullptr);
    (new DistanceCons(a, b, ConsValue::global(Dim(55), true), Constraint::X, nullptr))->activate(SolveNone, nullptr);
    const QByteArray first = encode(*s.board);
    QByteArray bytes = first;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        QString error;
        auto back = decode(bytes, &error);
        ASSERT_TRUE(back) << qPrintable(error);
        ASSERT_EQ(back->notices().size(), 1);
        const Notice& n = back->notices()[0];
        EXPECT_EQ(n.title, QStringLiteral("Constraints Not Applied"));
        // Named by kind and first point, in inches: 100 / 128 = 0.78.
        EXPECT_TRUE(n.text.endsWith(QStringLiteral(":\nHorizontal distance from (0.78, 0.78)"))) << qPrintable(n.text);
        bytes = encode(*back);
        EXPECT_EQ(bytes, first);
    }
}

TEST(ProjectRecord, SavingTwiceIntoOneStreamWritesTheTagOnly)
{
    initStandardBits();
    Board b(100, 100, 100, 10, Inches, "twice");
    QByteArray bytes = testutil::written([&](Fio& f) {
        ASSERT_TRUE(b.save(&f));
        const long before = f.tell();
        ASSERT_TRUE(b.save(&f));
        EXPECT_EQ(f.tell() - before, 8);
    });
    testutil::Reader r(bytes);
    std::unique_ptr<Board> first(Board::load(&r.f));
    ASSERT_TRUE(first) << qPrintable(r.f.errorText());
    EXPECT_EQ(Board::load(&r.f), first.get());
}

TEST(ProjectRecord, AGeneratedRegionReadsOnceTheModelIsStarted)
{
    // A carving whose region is an extrusion of a profile. The stored copy
    // is a regression pin written by this writer (the record's bytes are
    // checked elsewhere); the tools open it in their golden tests.
    initModel();
    Board b(100, 300, 200, 50, Inches, QStringLiteral("extrusion"));
    b.authorId = b.ownerId = Base32(QStringLiteral("AUTHER"));
    b.boardId = Base32(QStringLiteral("EXTRUD"));
    Carving* c = outline(b, TopFace, "region", 50, 50);
    c->region = true;
    auto* s = dynamic_cast<ExtrudeSurface*>(Surface::create(Surface::Extrude));
    ASSERT_NE(s, nullptr);
    s->mapDepth = 20;
    s->profiles.append(makeProfile(*polylinePath({{0, 0}, {20, 10}, {40, 0}})));
    ASSERT_TRUE(c->setSurface(QelPtr<Surface>(s)));
    const QByteArray bytes = encode(b);
    fixture::writeIfAsked("project", "extrude-region.mpc", bytes);
    EXPECT_EQ(fixture::read("project", "extrude-region.mpc"), bytes);

    QString error;
    auto back = decode(bytes, &error);
    ASSERT_TRUE(back) << qPrintable(error);
    ASSERT_EQ(back->nodes(TopFace).size(), 1);
    auto* read = static_cast<Carving*>(back->nodes(TopFace).first());
    ASSERT_TRUE(read->surface);
    EXPECT_EQ(read->surface->type, Surface::Extrude);
    auto* extrusion = dynamic_cast<ExtrudeSurface*>(read->surface.data());
    ASSERT_NE(extrusion, nullptr);
    EXPECT_EQ(extrusion->profiles.size(), 1);
    EXPECT_EQ(extrusion->region, read->surfaceRegion()) << "the surface knows its region once read";
    EXPECT_EQ(extrusion->regenerate, !(extrusion->pattern && extrusion->pattern->data))
        << "read without its relief, it builds it";
}

// ------------------------------------------------------------ project files

TEST(ProjectFile, SaveReplacesTheFileAndAFailedSaveKeepsIt)
{
    Sample s = makeSample();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("a.mpc");
    QString error;
    ASSERT_TRUE(ProjectFile::save(*s.board, path, &error)) << qPrintable(error);
    auto back = ProjectFile::load(path, &error);
    ASSERT_TRUE(back) << qPrintable(error);
    EXPECT_EQ(tree(*back), tree(*s.board));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    file.close();

    // A board whose key does not decode cannot be written: the old file stays.
    s.board->fileKey = QStringLiteral("NOTAKEY");
    EXPECT_FALSE(ProjectFile::save(*s.board, path, &error));
    EXPECT_TRUE(error.contains("Corrupted header key")) << qPrintable(error);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), saved);
    file.close();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"a.mpc"})) << "no temporary left";

    // A folder that does not exist.
    EXPECT_FALSE(ProjectFile::save(*back, dir.filePath("missing/b.mpc"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(ProjectFile::load(dir.filePath("none.mpc"), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(ProjectFile, SavingOverWhatIsNoRegularFileIsRefusedAndLeavesItAlone)
{
    // A pipe and a folder stay what they are; nothing is written beside them.
    // (A device node is refused the same way; the tools' golden tests try
    // one in a mount namespace of their own.)
    Sample s = makeSample();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.mpc"));
    const struct
    {
        QString path;
        const char* reason;
    } cases[] = {
        {dir.filePath("pipe"), "it is not a regular file (a device, pipe or socket)"},
        {dir.filePath("folder.mpc"), "it is a folder"},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(ProjectFile::save(*s.board, c.path, &error)) << qPrintable(c.path);
        EXPECT_EQ(error, QStringLiteral("Could not save \"%1\": %2").arg(c.path, QLatin1String(c.reason)));
    }
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(dir.filePath("pipe")).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(
        QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
        (QStringList {"folder.mpc", "pipe"}));

    // A project read from a folder names it.
    QString error;
    EXPECT_FALSE(ProjectFile::load(dir.filePath("folder.mpc"), &error));
    EXPECT_EQ(error, QStringLiteral("Could not open \"%1\": it is a folder").arg(dir.filePath("folder.mpc")));
}

} // namespace

// Reads the project in a process that may take only 256 MB more address
// space than it has; exits 0 when the reader refused it with a message.
namespace {
[[noreturn]] void readUnderMemoryLimit(const QByteArray& bytes)
{
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    struct rlimit limit;
    limit.rlim_cur = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + (rlim_t(256) << 20);
    limit.rlim_max = RLIM_INFINITY;
    ::setrlimit(RLIMIT_AS, &limit);
    QString error;
    const bool refused = !ProjectFile::decode(bytes, &error) && !error.isEmpty();
    std::fprintf(stderr, "%s\n", qPrintable(error));
    std::_Exit(refused ? 0 : 1);
}
} // namespace

// A 300-byte file cut short after a board record declaring 11000 x 11000 x
// 20 cells (maps of nearly a gigabyte) fails on its damage before the maps
// are made.
TEST(ProjectRecord, ADamagedFileDeclaringALargeBoardFailsBeforeMakingItsMaps)
{
#ifdef QEL_UNDER_SANITIZER
    GTEST_SKIP() << "a sanitizer reserves more address space than any limit allows";
#else
    const QByteArray bytes
        = fixture::read(QStringLiteral("project"), QStringLiteral("truncated-large-board.mpc"));
    ASSERT_EQ(bytes.size(), 300);
    ASSERT_EQ(bytes.mid(0x26, 12).toHex(), QByteArray("00002af800002af800000014"));
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(readUnderMemoryLimit(bytes), ::testing::ExitedWithCode(0), "");
#endif
}
