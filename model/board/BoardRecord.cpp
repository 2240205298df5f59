// The board record (magic 0x1E58): the body of a project file.
//
// A digest covers the record from its magic to the constraint list. From
// version 5 a plain key text follows the tag, the scrambler seeded from it
// covers the rest, and a plain checksum text closes the record.
#include "foundation/io/EncryptedData.h"
#include "foundation/io/Fio.h"
#include "foundation/io/Magics.h"
#include "foundation/io/SystemConstants.h"
#include "foundation/runtime/QelSettings.h"
#include "geometry/solver/Constraint.h"
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/board/RecordFilters.h"
#include "model/carving/Carving.h"
#include "relief/bits/Bit.h"
#include <QCoreApplication>
#include <cmath>
#include <memory>
#include <utility>

namespace {

enum BoardFlags : unsigned { BPatternBit = 1u << 0, BRotary = 1u << 1, BScanBoard = 1u << 2 };

constexpr int reservedInts = 6;
// The smallest node record: its head and tag.
constexpr qint64 minNodeRecord = 8;

} // namespace

// ------------------------------------------------------------------ writing

bool Board::save(Fio* f) const
{
    RecordFilters filters(f);
    filters.digestOn();
    bool written = false;
    if (!f->writeMagic(Magic::Board, MagicVersion::Board) || !f->writeTag(Magic::Board, this, written))
        return false;
    if (written)
        return true;

    unsigned flags = 0;
    if (patternBit)
        flags |= BPatternBit;
    if (rotary)
        flags |= BRotary;
    if (scanBoard)
        flags |= BScanBoard;
    uint32_t seed = 0;
    if (!DetailKey::seedOf(fileKey, seed)) {
        f->setError(QStringLiteral("Corrupted header key"));
        return false;
    }
    if (!f->writeString(fileKey))
        return false;
    filters.scramblerOn(seed);

    if (!f->writeInt(int(flags)) || !f->writeString(name) || !f->writeByte((unsigned char)measureSystem)
        || !f->writeShort(short(upm)) || !f->writeShort(0) || !f->writeInt(faceWidth(TopFace))
        || !f->writeInt(faceHeight(TopFace)) || !f->writeInt(faceThickness(TopFace)))
        return false;
    if (!f->writeString(authorId.text()) || !f->writeString(ownerId.text()) || !f->writeString(boardId.text())
        || !f->writeString(reservedText) || !f->writeShort(short(reservedNumber))
        || !f->writeShort(short(finish)) || !f->writeString(skinTexture) || !f->writeString(coreTexture)
        || !f->writeFloat(transitionDepth1) || !f->writeFloat(transitionDepth2))
        return false;
    if (!f->writeShort(short(defaultMinimumTabs)) || !f->writeShort(short(defaultTabSpacing))
        || !f->writeShort(short(defaultTabHeight)) || !f->writeInt(partOffDepth))
        return false;
    if ((flags & BPatternBit) && !patternBit->save(f))
        return false;

    for (int face = 0; face < faceCount; ++face) {
        const QList<CarvingNode*> list = m_nodes[size_t(face)];
        if (!f->writeInt(int(list.size())))
            return false;
        for (CarvingNode* n : list)
            if (!n->save(f))
                return false;
        if (m_nodes[size_t(face)].size() != list.size()) {
            f->setError(QStringLiteral("Board::save: a face changed while it was written"));
            return false;
        }
    }
    for (int i = 0; i < reservedInts; ++i)
        if (!f->writeInt(0))
            return false;
    const bool withImage = hasTracingImage && !tracingImage.isNull();
    if (!f->writeInt(withImage ? 1 : 0) || (withImage && !f->writeImage(tracingImage)))
        return false;
    if (scanBoard) {
        if (!scanSource.save(f, nullptr) || !scanPattern.save(f, nullptr))
            return false;
        for (int v : scanReference)
            if (!f->writeInt(v))
                return false;
        if (!f->writeInt(conformToScan ? 1 : 0) || !f->writeInt(scanFilterSteps))
            return false;
    }
    auto* self = const_cast<Board*>(this);
    for (int i = 0; i < anchorCount; ++i)
        if (!self->anchorAt(i)->saveRegister(f))
            return false;
    if (!Constraint::saveAll(f, true))
        return false;
    filters.scramblerOff();
    return filters.writeChecksum();
}

// ------------------------------------------------------------------ reading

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

    // A board that fails to read is freed when the stream closes, after the
    // stream has let go of the points it read (see retireFailedNode).
    struct Holder
    {
        Fio* f;
        Board* board = new Board();
        ~Holder()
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
    } board {f};
    Board* b = board.board;
    auto fail = [&]() -> Board* {
        if (!f->hasError())
            f->setError(QString::fromLatin1(badMagic));
        return nullptr;
    };
    if (version >= 5) {
        uint32_t seed = 0;
        if (!f->readString(b->fileKey))
            return fail();
        if (!DetailKey::seedOf(b->fileKey, seed)) {
            f->setError(QStringLiteral("Corrupted header key"));
            return fail();
        }
        filters.scramblerOn(seed);
    }
    int tagId = 0;
    if (!f->setTag(Magic::Board, b, tagId))
        return fail();
    // After a failure below the stream's error stops every later reader,
    // so the tag naming the freed board is never followed.
    unsigned flags = 0;
    unsigned char ms = 0;
    int u = 0, reservedValue = 0, l = 0, w = 0, t = 0;
    if (!f->readInt(flags) || !f->readString(b->name))
        return fail();
    if (version >= 4 && !f->readByte(ms))
        return fail();
    if (!f->readShort(u) || !f->readShort(reservedValue) || !f->readInt(l) || !f->readInt(w)
        || !f->readInt(t))
        return fail();
    // 16-bit fields read as unsigned; upm is a small positive number. Any
    // measure system other than centimetres counts in inches.
    if (u < 1 || u > maxUpm) {
        f->setError(QStringLiteral("Bad board record: units per measure %1").arg(u));
        return nullptr;
    }
    for (int d : {l, w, t})
        if (d < 1 || d > maxDimension) {
            f->setError(QStringLiteral("Bad board record: dimension %1").arg(d));
            return nullptr;
        }
    b->reserved = reservedValue;
    b->rotary = flags & BRotary;
    b->scanBoard = flags & BScanBoard;

    if (version < 5) {
        filters.endDigest();
        b->authorId = b->ownerId = b->boardId = Base32::null;
        b->reservedNumber = 1;
        b->fileKey = QLatin1String(SystemConstants::defaultBoardKey);
    } else {
        QString author, owner, id;
        int number = 0, fin = 0;
        if (!f->readString(author) || !f->readString(owner) || !f->readString(id)
            || !f->readString(b->reservedText) || !f->readShort(number) || !f->readShort(fin)
            || !f->readString(b->skinTexture))
            return fail();
        b->authorId = Base32(author);
        b->ownerId = Base32(owner);
        b->boardId = Base32(id);
        b->reservedNumber = short(number);
        b->finish = short(fin);
        if (version >= 14 && (!f->readString(b->coreTexture) || !f->readFloat(b->transitionDepth1)))
            return fail();
        if (version >= 16 && !f->readFloat(b->transitionDepth2))
            return fail();
    }
    if (version < 6) {
        QelSettings settings;
        const int tabs = settings.readNumEntry(QStringLiteral("defaultMinimumTabs"), -1);
        const int spacing = settings.readNumEntry(QStringLiteral("defaultTabSpacing"), -1);
        const int height = settings.readNumEntry(QStringLiteral("defaultTabHeight"), -1);
        if (tabs != -1)
            b->defaultMinimumTabs = uint16_t(tabs);
        if (spacing != -1)
            b->defaultTabSpacing = uint16_t(spacing);
        if (height != -1)
            b->defaultTabHeight = height;
    } else {
        short tabs = 0, spacing = 0;
        unsigned int height = 0;
        if (!f->readShort(tabs) || !f->readShort(spacing) || !f->readShort(height))
            return fail();
        b->defaultMinimumTabs = uint16_t(tabs);
        b->defaultTabSpacing = uint16_t(spacing);
        b->defaultTabHeight = int(height);
    }
    if (version >= 15 && !f->readInt(b->partOffDepth))
        return fail();
    b->patternBit = nullptr;
    if (version >= 14 && (flags & BPatternBit)) {
        b->patternBit = Bit::load(f);
        if (!b->patternBit)
            return fail();
    }

    // The maps (up to a gigabyte) are made only once the whole record has
    // read: a damaged file that declares a large board fails first.
    QString sizeError;
    if (!b->resize(MeasureSystem(ms), u, l, w, t, false, &sizeError, false) || !sizeError.isNull()) {
        f->setError(sizeError.isNull() ? QStringLiteral("Bad board size") : sizeError);
        return nullptr;
    }

    for (int face = 0; face < faceCount; ++face) {
        int count = 0;
        if (!f->readInt(count))
            return fail();
        if (count < 0 || !f->checkCount(count, minNodeRecord))
            return fail();
        for (int i = 0; i < count; ++i) {
            CarvingNode* n = CarvingNode::load(f, b, Face(face), version >= 3);
            if (!n)
                return fail();
            if (n->board() != b || n->parent() || b->findNode(n) >= 0) {
                // A node met again, or one read for another board, cannot be
                // placed a second time.
                f->setError(QString::fromLatin1(badMagic));
                return nullptr;
            }
            n->setBoard(b, Face(face));
            b->addNode(n, -1, false);
            if (auto* vg = dynamic_cast<CarvingVectorGroup*>(n))
                vg->placeRefused();
        }
    }
    for (int i = 0; i < reservedInts; ++i) {
        int v = 0;
        if (!f->readInt(v))
            return fail();
        if (v != 0) {
            f->setError(QStringLiteral("Bad board record: reserved value %1").arg(v));
            return nullptr;
        }
    }
    if (version == 1) {
        int count = 0;
        if (!f->readInt(count))
            return fail();
        if (count < 0 || !f->checkCount(count, 8))
            return fail();
        for (int i = 0; i < count; ++i)
            if (!b->convertConstraint(f))
                return fail();
    }
    if (version <= 13 && (flags & BPatternBit)) {
        b->patternBit = Bit::load(f);
        if (!b->patternBit)
            return fail();
    }
    if (version >= 12) {
        int hasImage = 0;
        if (!f->readInt(hasImage))
            return fail();
        b->hasTracingImage = hasImage != 0;
        if (hasImage && !f->readImage(b->tracingImage))
            return fail();
        if (version >= 17 && b->scanBoard) {
            Pattern::load(&b->scanSource, f, true, true);
            if (!b->scanSource.data)
                return fail();
            Pattern::load(&b->scanPattern, f, true, true);
            if (!b->scanPattern.data)
                return fail();
            int conform = 0;
            if (!f->readInt(b->scanReference[0]) || !f->readInt(b->scanReference[1])
                || !f->readInt(b->scanReference[2]) || !f->readInt(conform)
                || !f->readInt(b->scanFilterSteps))
                return fail();
            b->conformToScan = conform != 0;
        }
    }
    if (version >= 2) {
        if (version <= 8) {
            for (int face = 0; face < faceCount; ++face)
                for (Anchor a : {Origin, Centre, FarCorner})
                    if (!b->anchor(Face(face), a)->loadRegister(f))
                        return fail();
        } else {
            const int n = version >= 10 ? anchorCount : anchorCount - 1;
            for (int i = 0; i < n; ++i)
                if (!b->anchorAt(i)->loadRegister(f))
                    return fail();
        }
        if (!Constraint::loadAll(f))
            return fail();
    }
    if (version >= 5) {
        filters.scramblerOff();
        if (!filters.verifyChecksum(tr(checksumFailText)))
            return nullptr;
    }
    if (version <= 10) {
        // Older writers stored a linked copy's points in forms that the copy
        // no longer follows: each copy takes them again from its master.
        b->clearUndo();
        for (int face = 0; face < faceCount; ++face) {
            CarvingIterator it(b->m_nodes[size_t(face)]);
            for (Carving* c = it.toFirst(); c; c = it.next())
                c->refreshMirror();
        }
    }
    b->makeMaps();
    return board.release();
}

// ------------------------------------------------------ legacy constraints

bool Board::convertConstraint(Fio* f)
{
    const unsigned short version = f->readVerifyMagic(Magic::OldConstraint, MagicVersion::OldConstraint);
    if (!version)
        return false;
    void* known = nullptr;
    if (!f->readTag(Magic::OldConstraint, known))
        return false;
    if (known)
        return true;
    // The record stands for constraints; a marker under its tag says it
    // was read.
    auto marker = std::make_shared<char>(0);
    f->own(marker);
    int id = 0;
    if (!f->setTag(Magic::OldConstraint, marker.get(), id))
        return false;
    unsigned flags = 0;
    if (!f->readInt(flags))
        return false;
    Vertex* a = Vertex::load(f, nullptr);
    if (!a)
        return false;
    unsigned char axis = 0, kind = 0;
    if (!f->readByte(axis) || !f->readByte(kind))
        return false;
    Dim value;
    if (version == 1) {
        int v = 0;
        if (!f->readInt(v))
            return false;
        value = Dim(v);
    } else if (!value.load(f)) {
        return false;
    }
    Vertex* more[3] = {nullptr, nullptr, nullptr};
    for (int i = 0; i < 3; ++i) {
        if (!(flags & (1u << i)))
            continue;
        more[i] = Vertex::load(f, nullptr);
        if (!more[i])
            return false;
    }
    Vertex* bv = more[0];
    Vertex* cv = more[1];
    if (!a->carving)
        return true;
    const Face faceA = Face(a->carving->ownerFace());
    if (faceA < 0 || faceA >= faceCount)
        return true;
    auto make = [](ConsPoint* p, ConsPoint* q, ConsValue* v, Constraint::Axis ax) {
        auto* c = new DistanceCons(p, q, v, ax, nullptr);
        c->activate(SolveFull, nullptr);
    };
    const double val = value.value();
    switch (kind) {
    case 0:
    case 1:
    case 2: {
        if (axis > 1)
            return true;
        const Constraint::Axis ax = axis == 0 ? Constraint::X : Constraint::Y;
        ConsPoint* from = kind == 1 ? static_cast<ConsPoint*>(a) : anchor(faceA, Origin);
        ConsPoint* to
            = kind == 0 ? static_cast<ConsPoint*>(a) : anchor(faceA, kind == 1 ? FarCorner : Centre);
        if (val < 0)
            std::swap(from, to);
        make(from, to, ConsValue::global(Dim(std::abs(val)), true), ax);
        return true;
    }
    case 3: {
        if (!bv || axis == 2 || axis > 3)
            return true;
        const Constraint::Axis ax = axis == 0 ? Constraint::X : axis == 1 ? Constraint::Y : Constraint::Both;
        make(a, bv, val == 0 ? ConsValue::zero() : ConsValue::global(value, true), ax);
        return true;
    }
    case 4: {
        if (!bv || !bv->carving)
            return true;
        const Face faceB = Face(bv->carving->ownerFace());
        if (faceB < 0 || faceB >= faceCount)
            return true;
        const bool alongX = axis == 0 || axis == 2;
        const bool alongY = axis == 1 || axis == 2;
        if (val < 0) {
            if (alongX) {
                ConsValue* c = ConsValue::global(a->ConsPoint::x, false);
                make(anchor(faceA, Origin), a, c, Constraint::X);
                make(bv, anchor(faceB, FarCorner), c, Constraint::X);
            }
            if (alongY) {
                ConsValue* c = ConsValue::global(a->ConsPoint::y, false);
                make(anchor(faceA, Origin), a, c, Constraint::Y);
                make(bv, anchor(faceB, FarCorner), c, Constraint::Y);
            }
        } else {
            if (alongX)
                make(a, bv, ConsValue::global(Dim(bv->ConsPoint::x.value() - a->ConsPoint::x.value()), true),
                    Constraint::X);
            if (alongY)
                make(a, bv, ConsValue::global(Dim(bv->ConsPoint::y.value() - a->ConsPoint::y.value()), true),
                    Constraint::Y);
        }
        return true;
    }
    case 5:
        if (bv && cv) {
            auto* c = new MidpointCons(a, bv, cv, nullptr);
            c->activate(SolveFull, nullptr);
        }
        return true;
    default:
        return true;
    }
}
