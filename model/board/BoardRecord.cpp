// The board record (magic 0x1E58): the body of a project file.
//
// A digest covers the record from its magic to the constraint list. From
// version 5 a plain key text follows the tag, the scrambler seeded from it
// covers the rest, and a plain checksum text closes the record.
//
// In stored order (the versions that store a part in brackets): the key
// text [5-]; the head fields of the two tables below; the pattern bit when
// flagged [14-]; each face's node records; six reserved integers (0); the
// legacy constraints [1]; the pattern bit when flagged [-13]; the tracing
// image [12-] and the scan fields of a scan board [17-]; the anchors and the
// constraint list [2-]; the checksum text [5-].
#include "bits/Bit.h"
#include "foundation/io/EncryptedData.h"
#include "foundation/io/Fio.h"
#include "foundation/io/Magics.h"
#include "foundation/io/SystemConstants.h"
#include "foundation/settings/QelSettings.h"
#include "geometry/solver/Constraint.h"
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/board/RecordFilters.h"
#include "model/carving/Carving.h"
#include <QCoreApplication>
#include <cmath>
#include <memory>
#include <span>
#include <utility>

namespace {

enum BoardFlags : unsigned { BPatternBit = 1u << 0, BRotary = 1u << 1, BScanBoard = 1u << 2 };

constexpr int reservedInts = 6;
// The smallest node record: its head and tag.
constexpr qint64 minNodeRecord = 8;

// The head of the record as the numbers and texts it stores. The writer
// fills one from the board and walks the tables writing it; the reader walks
// them reading into one, checks it and hands it to the board.
struct BoardHead
{
    int flags = 0;
    QString name;
    int measure = 0, upm = 0, reserved = 0, length = 0, width = 0, thickness = 0;
    QString author, owner, id, reservedText;
    int number = 0, finish = 0;
    QString skinTexture, coreTexture;
    double transition1 = 0, transition2 = 0;
    int tabs = 0, spacing = 0, tabHeight = 0, partOffDepth = 0;
};

// How a number is stored: a byte, 16 bits read with or without a sign, or
// 32 bits.
enum class Kind { Byte, Short, UnsignedShort, Int, Text, Real };

struct HeadField
{
    unsigned short since; // the first version that stores it
    Kind kind;
    int BoardHead::*number = nullptr;
    QString BoardHead::*text = nullptr;
    double BoardHead::*real = nullptr;
};

constexpr HeadField number(unsigned short since, Kind kind, int BoardHead::*field)
{
    return {since, kind, field};
}
constexpr HeadField text(unsigned short since, QString BoardHead::*field)
{
    return {since, Kind::Text, nullptr, field};
}
constexpr HeadField real(unsigned short since, double BoardHead::*field)
{
    return {since, Kind::Real, nullptr, nullptr, field};
}

// Its flags, name and size, checked before anything else is read.
const HeadField sizeFields[] = {
    number(1, Kind::Int, &BoardHead::flags),
    text(1, &BoardHead::name),
    number(4, Kind::Byte, &BoardHead::measure),
    number(1, Kind::Short, &BoardHead::upm),
    number(1, Kind::Short, &BoardHead::reserved),
    number(1, Kind::Int, &BoardHead::length),
    number(1, Kind::Int, &BoardHead::width),
    number(1, Kind::Int, &BoardHead::thickness),
};

// Who made it, its finish and the defaults of new cuts.
const HeadField detailFields[] = {
    text(5, &BoardHead::author),
    text(5, &BoardHead::owner),
    text(5, &BoardHead::id),
    text(5, &BoardHead::reservedText),
    number(5, Kind::Short, &BoardHead::number),
    number(5, Kind::Short, &BoardHead::finish),
    text(5, &BoardHead::skinTexture),
    text(14, &BoardHead::coreTexture),
    real(14, &BoardHead::transition1),
    real(16, &BoardHead::transition2),
    number(6, Kind::Short, &BoardHead::tabs),
    number(6, Kind::Short, &BoardHead::spacing),
    number(6, Kind::UnsignedShort, &BoardHead::tabHeight),
    number(15, Kind::Int, &BoardHead::partOffDepth),
};

bool writeFields(Fio* f, const BoardHead& h, std::span<const HeadField> fields)
{
    for (const HeadField& field : fields) {
        bool ok = false;
        switch (field.kind) {
        case Kind::Byte: ok = f->writeByte((unsigned char)(h.*field.number)); break;
        case Kind::Short:
        case Kind::UnsignedShort: ok = f->writeShort(short(h.*field.number)); break;
        case Kind::Int: ok = f->writeInt(h.*field.number); break;
        case Kind::Text: ok = f->writeString(h.*field.text); break;
        case Kind::Real: ok = f->writeFloat(h.*field.real); break;
        }
        if (!ok)
            return false;
    }
    return true;
}

bool readFields(Fio* f, BoardHead& h, std::span<const HeadField> fields, unsigned short version)
{
    for (const HeadField& field : fields) {
        if (version < field.since)
            continue;
        unsigned int u = 0;
        bool ok = false;
        switch (field.kind) {
        case Kind::Byte: ok = f->readByte(h.*field.number); break;
        case Kind::Short: ok = f->readShort(h.*field.number); break;
        case Kind::UnsignedShort:
            ok = f->readShort(u);
            h.*field.number = int(u);
            break;
        case Kind::Int: ok = f->readInt(h.*field.number); break;
        case Kind::Text: ok = f->readString(h.*field.text); break;
        case Kind::Real: ok = f->readFloat(h.*field.real); break;
        }
        if (!ok)
            return false;
    }
    return true;
}

unsigned flagsOf(const Board& b)
{
    unsigned flags = 0;
    if (b.patternBit)
        flags |= BPatternBit;
    if (b.rotary)
        flags |= BRotary;
    if (b.scanBoard)
        flags |= BScanBoard;
    return flags;
}

BoardHead headOf(const Board& b)
{
    BoardHead h;
    h.flags = int(flagsOf(b));
    h.name = b.name;
    h.measure = int(b.measureSystem);
    h.upm = b.upm;
    h.reserved = 0; // read, kept, never written back
    h.length = b.faceWidth(TopFace);
    h.width = b.faceHeight(TopFace);
    h.thickness = b.faceThickness(TopFace);
    h.author = b.authorId.text();
    h.owner = b.ownerId.text();
    h.id = b.boardId.text();
    h.reservedText = b.reservedText;
    h.number = b.reservedNumber;
    h.finish = b.finish;
    h.skinTexture = b.skinTexture;
    h.coreTexture = b.coreTexture;
    h.transition1 = b.transitionDepth1;
    h.transition2 = b.transitionDepth2;
    h.tabs = b.defaultMinimumTabs;
    h.spacing = b.defaultTabSpacing;
    h.tabHeight = b.defaultTabHeight;
    h.partOffDepth = b.partOffDepth;
    return h;
}

// ------------------------------------------------------------------ writing

class BoardWriter
{
public:
    BoardWriter(const Board& b, Fio* f) : m_b(b), m_f(f) { }

    bool faces() const
    {
        for (int face = 0; face < faceCount; ++face) {
            const QList<CarvingNode*> list = m_b.nodes(Face(face));
            if (!m_f->writeInt(int(list.size())))
                return false;
            for (CarvingNode* n : list)
                if (!n->save(m_f))
                    return false;
            if (m_b.nodes(Face(face)).size() != list.size()) {
                m_f->setError(QStringLiteral("Board::save: a face changed while it was written"));
                return false;
            }
        }
        for (int i = 0; i < reservedInts; ++i)
            if (!m_f->writeInt(0))
                return false;
        return true;
    }

    bool imageAndScan() const
    {
        const Board& b = m_b;
        const bool withImage = b.hasTracingImage && !b.tracingImage.isNull();
        if (!m_f->writeInt(withImage ? 1 : 0) || (withImage && !m_f->writeImage(b.tracingImage)))
            return false;
        if (!b.scanBoard)
            return true;
        if (!b.scanSource.save(m_f, nullptr) || !b.scanPattern.save(m_f, nullptr))
            return false;
        for (int v : b.scanReference)
            if (!m_f->writeInt(v))
                return false;
        return m_f->writeInt(b.conformToScan ? 1 : 0) && m_f->writeInt(b.scanFilterSteps);
    }

    bool anchorsAndConstraints() const
    {
        auto& b = const_cast<Board&>(m_b);
        for (int i = 0; i < Board::anchorCount; ++i)
            if (!b.anchorAt(i)->saveRegister(m_f))
                return false;
        return Constraint::saveAll(m_f, true);
    }

private:
    const Board& m_b;
    Fio* m_f;
};

} // namespace

bool Board::save(Fio* f) const
{
    RecordFilters filters(f);
    filters.digestOn();
    bool written = false;
    if (!f->writeMagic(Magic::Board, MagicVersion::Board) || !f->writeTag(Magic::Board, this, written))
        return false;
    if (written)
        return true;

    uint32_t seed = 0;
    if (!DetailKey::seedOf(fileKey, seed)) {
        f->setError(QStringLiteral("Corrupted header key"));
        return false;
    }
    if (!f->writeString(fileKey))
        return false;
    filters.scramblerOn(seed);

    const BoardHead head = headOf(*this);
    if (!writeFields(f, head, sizeFields) || !writeFields(f, head, detailFields))
        return false;
    if (patternBit && !patternBit->save(f))
        return false;
    const BoardWriter w(*this, f);
    if (!w.faces() || !w.imageAndScan() || !w.anchorsAndConstraints())
        return false;
    filters.scramblerOff();
    return filters.writeChecksum();
}

// ------------------------------------------------------------------ reading

namespace {

// A board that fails to read is freed when the stream closes, after the
// stream has let go of the points it read (see retireFailedNode).
struct BoardHolder
{
    Fio* f;
    Board* board = new Board();
    ~BoardHolder()
    {
        if (board)
            f->own(std::shared_ptr<void>(board, [](void* p) { delete static_cast<Board*>(p); }));
    }
    Board* release()
    {
        Board* out = board;
        board = nullptr;
        return out;
    }
};

// The reader's steps, in stored order. After a failure the stream's error
// stops every later reader, so the tag naming the freed board is never
// followed.
class BoardReader
{
public:
    // Unread fields keep what an empty board starts with.
    BoardReader(Fio* f, unsigned short version, RecordFilters& filters)
        : m_f(f), m_version(version), m_filters(filters), m_head(headOf(*m_b))
    {
    }

    Board* read();

private:
    bool fail()
    {
        if (!m_f->hasError())
            m_f->setError(QString::fromLatin1(badMagic));
        return false;
    }
    bool readKey();
    bool readHead();
    bool checkSize();
    void applyHead();
    bool readPatternBit();
    bool resize();
    bool readFaces();
    bool readReserved();
    bool readLegacyConstraints();
    bool readImageAndScan();
    bool readScan();
    bool readAnchorsAndConstraints();
    bool verifyChecksum();
    void upgrade();
    void refreshCopies();

    Fio* m_f;
    const unsigned short m_version;
    RecordFilters& m_filters;
    BoardHolder m_holder {m_f};
    Board* const m_b = m_holder.board;
    BoardHead m_head;
};

Board* BoardReader::read()
{
    if (!readKey())
        return nullptr;
    int tagId = 0;
    if (!m_f->setTag(Magic::Board, m_b, tagId) || !readHead())
        return nullptr;
    if (m_version >= 14 && !readPatternBit())
        return nullptr;
    if (!resize() || !readFaces() || !readReserved() || !readLegacyConstraints())
        return nullptr;
    if (m_version <= 13 && !readPatternBit())
        return nullptr;
    if (!readImageAndScan() || !readAnchorsAndConstraints() || !verifyChecksum())
        return nullptr;
    refreshCopies();
    m_b->makeMaps();
    return m_holder.release();
}

bool BoardReader::readKey()
{
    if (m_version < 5)
        return true;
    uint32_t seed = 0;
    if (!m_f->readString(m_b->fileKey))
        return fail();
    if (!DetailKey::seedOf(m_b->fileKey, seed)) {
        m_f->setError(QStringLiteral("Corrupted header key"));
        return fail();
    }
    m_filters.scramblerOn(seed);
    return true;
}

bool BoardReader::readHead()
{
    if (!readFields(m_f, m_head, sizeFields, m_version))
        return fail();
    if (!checkSize())
        return false;
    if (m_version < 5)
        m_filters.endDigest();
    if (m_version >= 5 && !readFields(m_f, m_head, detailFields, m_version))
        return fail();
    applyHead();
    upgrade();
    return true;
}

// 16-bit fields read as unsigned; upm is a small positive number. Any
// measure system other than centimetres counts in inches.
bool BoardReader::checkSize()
{
    const BoardHead& h = m_head;
    if (h.upm < 1 || h.upm > Board::maxUpm) {
        m_f->setError(QStringLiteral("Bad board record: units per measure %1").arg(h.upm));
        return false;
    }
    for (int d : {h.length, h.width, h.thickness})
        if (d < 1 || d > Board::maxDimension) {
            m_f->setError(QStringLiteral("Bad board record: dimension %1").arg(d));
            return false;
        }
    return true;
}

void BoardReader::applyHead()
{
    const BoardHead& h = m_head;
    Board& b = *m_b;
    b.reserved = h.reserved;
    b.rotary = unsigned(h.flags) & BRotary;
    b.scanBoard = unsigned(h.flags) & BScanBoard;
    b.name = h.name;
    b.authorId = Base32(h.author);
    b.ownerId = Base32(h.owner);
    b.boardId = Base32(h.id);
    b.reservedText = h.reservedText;
    b.reservedNumber = short(h.number);
    b.finish = short(h.finish);
    b.skinTexture = h.skinTexture;
    b.coreTexture = h.coreTexture;
    b.transitionDepth1 = h.transition1;
    b.transitionDepth2 = h.transition2;
    b.defaultMinimumTabs = uint16_t(h.tabs);
    b.defaultTabSpacing = uint16_t(h.spacing);
    b.defaultTabHeight = h.tabHeight;
    b.partOffDepth = h.partOffDepth;
    b.patternBit = nullptr;
}

// What older versions did not store.
void BoardReader::upgrade()
{
    Board& b = *m_b;
    if (m_version < 5) {
        b.authorId = b.ownerId = b.boardId = Base32::null;
        b.reservedNumber = 1;
        b.fileKey = QLatin1String(SystemConstants::defaultBoardKey);
    }
    if (m_version < 6) {
        QelSettings settings;
        const int tabs = settings.readNumEntry(QStringLiteral("defaultMinimumTabs"), -1);
        const int spacing = settings.readNumEntry(QStringLiteral("defaultTabSpacing"), -1);
        const int height = settings.readNumEntry(QStringLiteral("defaultTabHeight"), -1);
        b.defaultMinimumTabs = tabs != -1 ? uint16_t(tabs) : Board().defaultMinimumTabs;
        b.defaultTabSpacing = spacing != -1 ? uint16_t(spacing) : Board().defaultTabSpacing;
        b.defaultTabHeight = height != -1 ? height : Board().defaultTabHeight;
    }
}

bool BoardReader::readPatternBit()
{
    if (!(unsigned(m_head.flags) & BPatternBit))
        return true;
    m_b->patternBit = Bit::load(m_f);
    return m_b->patternBit || fail();
}

// The maps (up to a gigabyte) are made only once the whole record has read:
// a damaged file that declares a large board fails first.
bool BoardReader::resize()
{
    const BoardHead& h = m_head;
    QString sizeError;
    if (!m_b->resize(MeasureSystem(h.measure), h.upm, h.length, h.width, h.thickness, false, &sizeError, false)
        || !sizeError.isNull()) {
        m_f->setError(sizeError.isNull() ? QStringLiteral("Bad board size") : sizeError);
        return false;
    }
    return true;
}

bool BoardReader::readFaces()
{
    Board* b = m_b;
    for (int face = 0; face < faceCount; ++face) {
        int count = 0;
        if (!m_f->readInt(count))
            return fail();
        if (count < 0 || !m_f->checkCount(count, minNodeRecord))
            return fail();
        for (int i = 0; i < count; ++i) {
            CarvingNode* n = CarvingNode::load(m_f, b, Face(face), m_version >= 3);
            if (!n)
                return fail();
            if (n->board() != b || n->parent() || b->findNode(n) >= 0) {
                // A node met again, or one read for another board, cannot be
                // placed a second time.
                m_f->setError(QString::fromLatin1(badMagic));
                return false;
            }
            n->setBoard(b, Face(face));
            b->addNode(n, -1, false);
            if (auto* vg = dynamic_cast<CarvingVectorGroup*>(n))
                vg->placeRefused();
        }
    }
    return true;
}

bool BoardReader::readReserved()
{
    for (int i = 0; i < reservedInts; ++i) {
        int v = 0;
        if (!m_f->readInt(v))
            return fail();
        if (v != 0) {
            m_f->setError(QStringLiteral("Bad board record: reserved value %1").arg(v));
            return false;
        }
    }
    return true;
}

// Version 1 only: constraint records of their own (Board::convertConstraint).
bool BoardReader::readLegacyConstraints()
{
    if (m_version != 1)
        return true;
    int count = 0;
    if (!m_f->readInt(count))
        return fail();
    if (count < 0 || !m_f->checkCount(count, 8))
        return fail();
    for (int i = 0; i < count; ++i)
        if (!m_b->convertConstraint(m_f))
            return fail();
    return true;
}

bool BoardReader::readImageAndScan()
{
    if (m_version < 12)
        return true;
    Board* b = m_b;
    int hasImage = 0;
    if (!m_f->readInt(hasImage))
        return fail();
    b->hasTracingImage = hasImage != 0;
    if (hasImage && !m_f->readImage(b->tracingImage))
        return fail();
    return m_version < 17 || !b->scanBoard || readScan();
}

bool BoardReader::readScan()
{
    Board* b = m_b;
    Pattern::load(&b->scanSource, m_f, true, true);
    if (!b->scanSource.data)
        return fail();
    Pattern::load(&b->scanPattern, m_f, true, true);
    if (!b->scanPattern.data)
        return fail();
    int conform = 0;
    if (!m_f->readInt(b->scanReference[0]) || !m_f->readInt(b->scanReference[1])
        || !m_f->readInt(b->scanReference[2]) || !m_f->readInt(conform) || !m_f->readInt(b->scanFilterSteps))
        return fail();
    b->conformToScan = conform != 0;
    return true;
}

// Up to version 8 three anchors a face; version 9 every anchor but the
// board origin; later ones all.
bool BoardReader::readAnchorsAndConstraints()
{
    if (m_version < 2)
        return true;
    Board* b = m_b;
    if (m_version <= 8) {
        for (int face = 0; face < faceCount; ++face)
            for (Board::Anchor a : {Board::Origin, Board::Centre, Board::FarCorner})
                if (!b->anchor(Face(face), a)->loadRegister(m_f))
                    return fail();
    } else {
        const int n = m_version >= 10 ? Board::anchorCount : Board::anchorCount - 1;
        for (int i = 0; i < n; ++i)
            if (!b->anchorAt(i)->loadRegister(m_f))
                return fail();
    }
    return Constraint::loadAll(m_f) || fail();
}

bool BoardReader::verifyChecksum()
{
    if (m_version < 5)
        return true;
    m_filters.scramblerOff();
    return m_filters.verifyChecksum(Board::tr(Board::checksumFailText));
}

// Writers before version 11 stored a linked copy's points in forms that the
// copy no longer follows: each copy takes them again from its master.
void BoardReader::refreshCopies()
{
    if (m_version > 10)
        return;
    m_b->clearUndo();
    for (int face = 0; face < faceCount; ++face) {
        CarvingIterator it(m_b->nodes(Face(face)));
        for (Carving* c = it.toFirst(); c; c = it.next())
            c->refreshMirror();
    }
}

} // namespace

Board* Board::load(Fio* f)
{
    RecordFilters filters(f);
    filters.digestOn();
    const unsigned short version = f->readVerifyMagic(Magic::Board, MagicVersion::Board);
    if (!version)
        return nullptr;
    void* known = nullptr;
    if (!f->readTag(Magic::Board, known))
        return nullptr;
    if (known)
        return static_cast<Board*>(known);
    return BoardReader(f, version, filters).read();
}
