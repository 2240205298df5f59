#pragma once
// The carving record (magic 0x637D): what a carving stores and how it is
// read and written. Carving::save and Carving::load hand over to it.
//
// In stored order (the versions that store a part in brackets):
//   the key text [3-]: a digest covers the rest, and a scrambler seeded
//     from the key text everything after it
//   the head: kind, two flag words, angle, content kind, merge and mirror
//     types, the cut size when flagged
//   the outline points, a zone count (always 0) and the cut
//   the fields the first flag word names, in the order of one table that
//     the writer and the reader both walk (the copy's master, the pattern,
//     the sweep mate, the surface, the levels, the path spline, name, icon,
//     clip type and the tab fields)
//   [3-] the tilts [5-], the reserved identifier and texts (one [3], a list
//     [4-]), the envelope and trajectory records when flagged, and the
//     checksum text of the digest
// Settings that are one bit each sit in the flag words, from a second table
// both walk. What older versions stored differently is converted in one
// place of the reader.
#include "model/board/Face.h"
#include "model/board/RecordFilters.h"
#include <QList>
#include <QString>

class Board;
class Carving;
class CarvingNode;
class Cut;
class Fio;
class Vertex;

class CarvingRecord
{
public:
    // Writes the record of a carving (after its magic and tag).
    static bool write(const Carving& c, Fio* f, const QList<CarvingNode*>* filter);
    // Reads a record of `version` whose magic has been read: the carving, or
    // null with the stream's error set.
    static Carving* read(Fio* f, unsigned short version, Board* board, Face face, int depth);

private:
    struct FlagBit;
    struct FlaggedField;
    static const FlagBit flagBits[];
    static const FlaggedField flaggedFields[];

    CarvingRecord(Fio* f, unsigned short version, Board* board, Face face, int depth);
    Carving* read();
    bool readKey();
    bool startCarving();
    bool readHead();
    bool readOutline();
    bool readCut();
    bool readFlaggedFields();
    bool readTail();
    bool readReservedTexts();
    bool readModifiers();
    Carving* fail();
    void finish();
    // What older versions stored differently.
    void upgradeArcDirections();
    void upgradeDepth();

    // The flagged fields.
    bool readMaster();
    bool readPattern();
    bool readSweepMate();
    bool readSurface();
    bool readOldTexture();
    bool readPathSpline();

    Fio* m_f;
    const unsigned short m_version;
    Board* const m_board;
    const Face m_face;
    const int m_depth;
    RecordFilters m_filters;
    QString m_key;
    Carving* m_c = nullptr;
    // The cut the record holds (a copy later shares its master's).
    Cut* m_cut = nullptr;
    unsigned m_flags1 = 0, m_flags2 = 0;
    // Points read as references: listed nowhere, held until the record ends.
    QList<Vertex*> m_anchors;
};
