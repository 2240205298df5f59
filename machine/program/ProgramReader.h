#pragma once
// Reads a machine cut program back: every command of the command section
// with its fields, the metadata block, the footer, and every raster and
// vector data block that a cut points to, checking every line check word
// and point check byte on the way. Tests, tools, the emulator and the card
// reader share it. Reading never trusts a size, count or offset it has not
// checked against the bytes that are there.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace cutprogram {

enum class Kind {
    ProjectInfo,
    SetQuality,
    BoardHeader,
    LoadWood,
    LoadScanWood,
    BitHeader,
    BitEntry,
    LoadBit,
    RasterCut,
    CarvingVectorCut,
    CuttingVectorCut,
    DrillHole,
    EdgeRout,
    Keyhole,
    EndOfScript,
};

// The command's name as the tool prints it ("RasterCut", ...).
const char* kindName(Kind kind);

struct Field
{
    const char* name;
    int64_t value;
};

struct Command
{
    Kind kind = Kind::EndOfScript;
    int code = 0;
    int64_t offset = 0; // of the E3 3E header
    int64_t length = 0; // header and payload
    std::vector<Field> fields; // in the order written
    QByteArray name; // the 20-byte piece name of a LoadWood

    // The value of a field, or `fallback` when the command has none of that name.
    int64_t value(const char* field, int64_t fallback = 0) const;
    bool has(const char* field) const;
};

struct RasterBlock
{
    int64_t offset = 0;
    int64_t length = 0;
    int samplesPerLine = 0;
    int lines = 0;
    int levelWord = 0;
    std::vector<uint16_t> samples; // lines x samplesPerLine, line by line
};

struct VectorPoint
{
    bool control = false;
    int x = 0, y = 0; // cells; sixteenths of a cell for a control point
    int below = 0; // depth below the surface (carving form)
    int surface = 0; // surface depth (carving form)
};

struct VectorBlock
{
    int64_t offset = 0;
    int64_t length = 0;
    bool carving = false; // 8-byte data points with depth bytes
    std::vector<VectorPoint> points;
};

struct Metadata
{
    int64_t offset = -1;
    int length = 0; // as its final length word says
    int slotNumbers[4] = {-1, -1, -1, -1};
    uint32_t times[4] = {0, 0, 0, 0};
    QByteArray version; // the raw value of the version entry
    int boardKind = -1;
};

struct Program
{
    std::vector<Command> commands; // ProjectInfo to EndOfScript
    Metadata metadata;
    int footerLength = 0; // 11, or 8 for the older footer
    std::vector<RasterBlock> rasters; // each distinct block once, by offset
    std::vector<VectorBlock> vectors;

    const RasterBlock* rasterAt(int64_t offset) const;
    const VectorBlock* vectorAt(int64_t offset) const;
};

// The length of a program's footer, 0 when it has none: 11 for the current
// footer (E3 3E 0F F0, the metadata offset and its length), 8 for the older
// one without the length word. Only a program whose ProjectInfo gives a
// format version below the current 8 can carry the older footer; in any
// other program those 8 bytes are a current footer cut short.
int footerLength(const uint8_t* data, size_t size);

// Reads a whole program; false with a message naming the offset when any
// part of it is malformed or any check word does not match.
bool readProgram(const uint8_t* data, size_t size, Program* out, QString* error);
bool readProgram(const QByteArray& bytes, Program* out, QString* error);

} // namespace cutprogram
