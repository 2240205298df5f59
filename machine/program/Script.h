#pragma once
// The cut program builder: turns what the board render hands it (depth map
// windows, vector paths, cut-outs, drills, keyholes, edge routs) into the
// machine's big-endian cut program. Cuts are queued per piece (one face of
// a board), chained, ordered and emitted when the piece ends; data() appends
// the end command, the metadata block, the data area and the footer.
//
// Errors do not stop the building: the first one is kept, later calls go
// on, and data() then returns an empty program.
#include <QByteArray>
#include <QString>
#include <QVector>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "foundation/math/Point3d.h"

class Bit;
class ScriptBoard;

class Script
{
public:
    // Piece kinds (the BoardHeader's kind word).
    enum PieceKind { FlatPiece = 0, Co2CarPiece = 0x20, RotaryPiece = 0x40, ScanPiece = 0x80 };

    enum CutType {
        Consumed = -1,
        Raster = 0,
        CarvingVector = 1,
        Drill = 2,
        CuttingVector = 3,
        EdgeRoutCut = 4,
        KeyholeCut = 5
    };

    // The bit uses written into a BitEntry.
    enum BitUse {
        UseRaster = 1,
        UseCutting = 2,
        UseCarving = 3,
        UseEdgeRout = 4,
        UseDrill = 7,
        UseKeyhole = 11
    };

    // A byte buffer with big-endian appenders. An appender always writes the
    // low bytes of its value and sets the overflow flag when the value does
    // not fit its width.
    class Chunk
    {
    public:
        void append8(int v);
        void append16(int v);
        void append16u(unsigned v);
        void append24(int v);
        void append24u(unsigned v);
        void append32(uint32_t v);
        void appendBytes(const char* p, int n);
        void put16u(int at, unsigned v);
        void put32(int at, uint32_t v);
        int size() const { return int(m_bytes.size()); }
        bool overflow() const { return m_overflow; }
        void setOverflow() { m_overflow = true; }
        void clear();
        const QByteArray& data() const { return m_bytes; }

    private:
        QByteArray m_bytes;
        bool m_overflow = false;
    };

    struct BitEntry
    {
        Bit* bit = nullptr;
        uint32_t code = 0;
        int use = 0;
        float width = 0; // inches
        float diameter2 = 0; // inches, always 0.0
        float diameter3 = 0; // inches, always 99.0
        float depth = 0; // inches
        bool supported = true;
    };

    struct ScriptData
    {
        QString name;
        Chunk chunk;
        int64_t offset = 0; // in the data area once registered
    };

    struct Cut
    {
        int type = Raster;
        BitEntry* bit = nullptr;
        unsigned flags = 0;
        int firstX = 0, firstY = 0, firstZ = 0;
        int lastX = 0, lastY = 0, lastZ = 0;
        int maxBelowSurface = 0, maxDepth = 0;
        Chunk points; // the cut's own vector points
        ScriptData* data = nullptr; // not owned (the script's data list owns it)
        int offsetPos = -1;
        int chainDepth = 0;
        Cut* successor = nullptr;
        int quality = 2;
        int pass1 = 0, pass2 = 0, pass3 = 0;
        int inset = 0;
        int minX = 0, maxX = 0, minY = 0, maxY = 0;
        unsigned tabHeight = 1, minTabs = 3, tabSpacing = 1;
        unsigned maxPassDepth = 0xFFFF;
        const void* source = nullptr; // who asked for it (see setSource)

        // The point the next cut's distance is measured from.
        void last(int* x, int* y) const;
        bool isSurroundedBy(const Cut& other) const;
    };

    Script(unsigned author, unsigned owner);
    ~Script();
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    // The quality of cuts created afterwards (the board never changes it).
    void setQuality(int quality);

    // What about a cut made the program fail, when a cut did.
    enum class Fault {
        None,
        DepthBelowSurface, // a depth more than 255 cells below the surface
        SurfaceDepth,      // a surface beyond 0 to 255 cells, or a cut above it
        TooManyPoints,     // more points than one cut can count
        Position,          // a point or control point too far from the origin
        OutlineTooLong     // a carving's outline too long to sample (refused)
    };
    // Who asks for the cuts made from now on (the caller's own tag, say the
    // carving being rendered; null for none). A failure names it back.
    void setSource(const void* source) { m_source = source; }
    // The source and fault of the cut whose data made the first error; null
    // and Fault::None when the first error was not one cut's.
    const void* errorSource() const { return m_errorSource; }
    // Fails the program for the current source: what the caller could not
    // turn into cuts.
    void refuse(const QString& text, Fault fault) { setError(text, m_source, fault); }
    Fault errorFault() const { return m_errorFault; }

    void loadPiece(const ScriptBoard* board, int face, int kind);
    void updateBackDepth(int depth);

    void carveRaster(const ScriptBoard* board, int face, int x0, int y0, int w, int h, Bit* bit, int floor,
        unsigned short flags);

    void vectorBegin(Bit* bit, unsigned short flags, unsigned short maxPassDepth);
    void cutBegin(unsigned short flags, int pass1, int pass2, int pass3, int minX, int maxX, int minY,
        int maxY, unsigned short tabHeight, unsigned short minTabs, unsigned short tabSpacing,
        unsigned short maxPassDepth, Bit* bit);
    void vectorPoint(int x, int y, int z);
    void vectorOptimal(double x, double y, double z, double surface);
    void vectorFlush();
    void vectorEnd();
    void cutEnd() { vectorEnd(); }

    void drill(
        int face, Bit* bit, double diameter, double x, double y, double depth, unsigned short maxPassDepth);
    void drill(int face, Bit* bit, double diameter, double x, double y, unsigned short maxPassDepth);
    void keyhole(int x1, int y1, Bit* bit, int x2, int y2, int depth);
    void edgeRout(Bit* bit, int depth, int inset, unsigned short maxPassDepth);

    // Finishes the program and returns its bytes; empty when an error was
    // recorded.
    QByteArray data();
    // The first error met, or a null string.
    QString error() const { return m_error; }

    // Operations on finished programs.
    static int getMetaDataOffset(const QByteArray& program); // -1 when none
    static bool setMetaData(QByteArray& program, const unsigned times[4], int boardKind);
    static bool resetQuality(QByteArray& program, int quality);
    static bool resetWoodType(QByteArray& program, int woodType);
    static void dumpChunk(FILE* out, const QByteArray& bytes, bool lastWithoutComma);

    // The code and written width of a bit for a use; false when the bit has
    // no code.
    static bool bitCode(const Bit* bit, int use, uint32_t* code, float* width);

    // Orders the cuts of one piece: types in a fixed order, greedy nearest
    // within a type favouring the same bit, nested cut-outs innermost first.
    static std::vector<Cut*> orderCuts(const std::vector<Cut*>& cuts, bool rotary, int face0Width);

private:
    struct Piece
    {
        const ScriptBoard* board = nullptr;
        int face = 0;
        int kind = 0;
        int cpi = 0;
        int width = 0, height = 0, thickness = 0;
        int margin = 0, lowKeep = 0, highKeep = 0;
        int face0Width = 0, face0Height = 0;
        QString name;
        std::vector<std::unique_ptr<Cut>> cuts;
    };

    struct BoardHeader
    {
        int flagsPos = 0;
        unsigned flags = 0;
        int faceCount = 0;
        int faceMask = 0;
        int deepTop = 0;
        int deepBack = 0;
    };

    void setError(const QString& text);
    void setError(const QString& text, const void* source, Fault fault);
    void endPiece();
    void chainVectors(Piece* piece);
    void emitCut(Piece* piece, Cut* cut);
    void startBoard(Piece* piece);
    void endBoard();
    void endScript();
    void insertMetaData();
    void addData(ScriptData* data);
    // The data block as written before when one is alike, else the block
    // added.
    ScriptData* sharedData(std::unique_ptr<ScriptData> block);
    BitEntry* makeBitEntry(Bit* bit, int use);
    void vectorBegin(int type, Bit* bit, int use, unsigned flags, unsigned maxPassDepth);
    void clamp(double* x, double* y) const;
    bool validatePoint(int x, int y, int z, bool rejectRepeat);
    void dataPoint(int x, int y, int z, int surface);
    void controlPoint(double x, double y);
    void processOptimal(bool final);
    void drillCmd(
        int face, Bit* bit, int diameter, int x, int y, int depth, bool through, unsigned maxPassDepth);

    bool m_open = true;
    Piece* m_piece = nullptr;
    Chunk m_program;
    std::vector<std::unique_ptr<Piece>> m_pieces;
    std::vector<std::unique_ptr<ScriptData>> m_data;
    int64_t m_dataSize = 0;
    QString m_error;
    const void* m_source = nullptr;
    const void* m_errorSource = nullptr;
    Fault m_errorFault = Fault::None;
    const ScriptBoard* m_lastBoard = nullptr;
    int m_lastFace = -1;
    unsigned m_reserved = 0;
    int m_currentQuality = 2;
    int m_quality = 2;
    std::vector<std::unique_ptr<BitEntry>> m_bits;
    std::unique_ptr<BoardHeader> m_header;
    int m_boardCount = 0;
    int m_backDepth = 0;
    int m_metaStart = -1;

    // Spline fitting of vectorOptimal points.
    Cut* m_cut = nullptr;
    QVector<Point3d<double>> m_fit;
    std::vector<double> m_fitSurface;
    std::vector<Point3d<double>> m_gathered;
    std::vector<double> m_gatheredSurface;
    Point3d<double> m_tangent;
    double m_threshold = 0;
};
