#pragma once
// Reading the artwork file (".mpw") apart from any canvas, so that a file
// can be read on a worker thread and taken by its canvas afterwards
// (CanvasEdit::take). A file is read twice: a measuring pass checks every
// checksum, counts the samples its layers declare and measures the canvas
// their places span, without decoding or allocating anything; only a file
// that passes, whose canvas and samples fit the editor's bounds and the
// memory free, is then decoded, and its relief is held to the pattern
// limit before a canvas takes it.
#include "foundation/runtime/AppHooks.h"
#include "relief/pattern/Pattern.h"

#include <QString>
#include <vector>

class Fio;

namespace artwork {

constexpr unsigned short CanvasMagic = 0x7723, CanvasVersion = 2;
constexpr unsigned short LayerMagic = 0x3994, LayerVersion = 1;

// What the editor opens is held to one limit, a pattern file's or an
// artwork's alike: a relief (the bounds of the non-zero samples) of at most
// Pattern::MaxEditorSamples samples, refused in the same words. The canvas
// around an artwork's relief is larger by the empty margin the editor keeps
// (wider still once the relief is scaled or the canvas padded), so the
// canvas, and all its layers together, are held for memory to a bound of
// their own: four patterns of the editor's largest size. Each side of the
// canvas is at most what any stored map may be.
constexpr qint64 MaxSamples = 4 * Pattern::MaxEditorSamples;
// Layers lie within this distance of the origin, so that every canvas
// coordinate, and the canvas's rectangle, fit an int.
constexpr qint64 MaxPosition = qint64(1) << 30;
// The coarsest resolution the editor takes, in samples per inch: no relief
// is carved from samples a sixteenth of an inch apart, and every writer
// of the editor's files writes 128 or what a scan or a board gave.
constexpr int MinResolution = 16;
// A file names no more layers than this (each holds a whole map).
constexpr int MaxLayers = 4096;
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
    // The bound on the canvas and on the samples of all layers, the bound
    // on the relief, and the memory that is free (bytes; 0: the system's,
    // asked when the measuring pass ends).
    qint64 sampleLimit = MaxSamples;
    qint64 reliefLimit = Pattern::MaxEditorSamples;
    qint64 freeMemory = 0;
};

// What an edit would make of a canvas: its sides, the samples all its
// layers hold, the sides of its relief (the non-zero samples together),
// where its corner lies and how many layers it has.
struct Extent
{
    qint64 width = 0, height = 0, samples = 0;
    qint64 reliefWidth = 0, reliefHeight = 0;
    qint64 left = 0, top = 0;
    qint64 layers = 0;
};

// Whether the extent stays within the bounds a file is read with (the
// canvas's sides, place and samples, the layers, the relief, the memory
// free: 0 asks the system, a negative amount leaves memory out), so that
// what an edit makes opens again. Empty when it does; otherwise the
// refusal naming the bound, in the words of `what` ("The artwork's
// layers", "The canvas's layers would").
QString canvasRefusal(const QString& what, const Extent& extent, qint64 freeMemory = 0);

// Why the editor does not open a pattern of these header values: a rise
// the pattern reader refuses, a resolution coarser than MinResolution, or
// (once its samples are read: samplesRead) a relief of non-zero samples
// whose rise is 0. Empty when it opens it.
QString patternFault(const Pattern::Data* d, bool samplesRead);

// Texts a read (and a write) fails with.
extern const char* const cancelledText;
extern const char* const unknownType;

// Reads the canvas record at the stream's position (after the file header):
// the measuring pass, the bounds of the canvas and the layers, then, from
// the same position again, the record itself and the bound of its relief
// (before any canvas is made of it). False with the stream's error on any failure; the record
// is then incomplete and is not to be taken.
bool readRecord(Fio* f, Record& out, const ReadControl& control = {});

// Reads a whole artwork file. False with *error (the reason, without the
// path) on failure; data after the record still reads, with *warning set
// (the path and the warning text).
bool readFile(const QString& path, Record& out, QString* error, QString* warning, const ReadControl& control = {});

} // namespace artwork
