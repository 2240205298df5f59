#pragma once
// Reading the artwork file (".mpw") apart from any canvas, so that a file
// can be read on a worker thread and taken by its canvas afterwards
// (CanvasEdit::take). A file is read twice: a measuring pass checks every
// checksum and counts the samples its layers declare without decoding or
// allocating them; only a file that passes, and whose samples fit the
// editor's bound and the memory free, is then decoded.
#include "foundation/runtime/AppHooks.h"
#include "relief/pattern/Pattern.h"

#include <QString>
#include <vector>

class Fio;

namespace artwork {

constexpr unsigned short CanvasMagic = 0x7723, CanvasVersion = 2;
constexpr unsigned short LayerMagic = 0x3994, LayerVersion = 1;

// All the layers of one artwork together hold at most this many samples:
// four patterns of the editor's largest size.
constexpr qint64 MaxSamples = 4 * Pattern::MaxEditorSamples;
// Bytes an open artwork takes per sample: the layer, its kept copy, the
// composite, an edit's snapshot and the reading itself.
constexpr qint64 BytesPerSample = 10;

struct Layer
{
    int x = 0, y = 0;
    Pattern pattern;
};

// The canvas record as it was read.
struct Record
{
    unsigned short version = 0;
    int flags = 0;
    QString name, description;
    float width = 3.0f, height = 3.0f, depthScale = 0.25f;
    QString ids[3];
    int formatValue = 1;
    std::vector<Layer> layers;
};

struct ReadControl
{
    // Told how far the read is (a count out of 1000; both passes count
    // half each); its cancelled flag, set from another thread, stops the
    // read between layers.
    ProgressReporter* progress = nullptr;
    // The bound on the samples of all layers, and the memory that is free
    // (bytes; 0: the system's, asked when the measuring pass ends).
    qint64 sampleLimit = MaxSamples;
    qint64 freeMemory = 0;
};

// Texts a read (and a write) fails with.
extern const char* const cancelledText;
extern const char* const unknownType;

// Reads the canvas record at the stream's position (after the file header):
// the measuring pass, the bounds, then, from the same position again, the
// record itself. False with the stream's error on any failure; the record
// is then incomplete and is not to be taken.
bool readRecord(Fio* f, Record& out, const ReadControl& control = {});

// Reads a whole artwork file. False with *error (the reason, without the
// path) on failure; data after the record still reads, with *warning set
// (the path and the warning text).
bool readFile(const QString& path, Record& out, QString* error, QString* warning, const ReadControl& control = {});

} // namespace artwork
