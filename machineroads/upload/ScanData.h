#pragma once
// A scan the machine made by probing a workpiece: a grid of samples with
// every other row stored backwards and an optional reference point, read
// from a card file or a file on disk and turned into a height map.
#include "relief/pattern/Pattern.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class ScanData
{
public:
    // Scans larger than this many samples are refused (a header can promise
    // billions; the largest the machine makes is far smaller).
    static constexpr std::int64_t MaxSamples = std::int64_t(1) << 24;

    // Sequential reads: the bytes read (0 at the end), negative on an error.
    using Reader = std::function<int(char* out, int n)>;
    // Progress (done, total of 100); false cancels the reading of samples.
    using Progress = std::function<bool(int done, int total)>;

    // A card file (the card is mounted). False, with cardError, for a file
    // the card does not read whole: without the samples too, so that a list
    // never calls a damaged scan complete.
    bool read(int address, bool withData, const Progress& progress = {});
    // A file on disk; it must hold every sample its header declares.
    bool read(const QString& path, bool withData);
    // The file's bytes, as the disk road reads them (tests, fuzzing).
    bool readBytes(const QByteArray& bytes, bool withData);

    // The height map from raw samples in file order, rows x perRow.
    void makePattern(std::vector<std::uint16_t> samples, int rows, int perRow);

    float xExtent = 0, yExtent = 0, zScale = 0; // inches, inches, counts per inch
    bool incomplete = true;
    // A card file: the card's code when it refused the file or a read of it
    // (the file is damaged or cannot be told from another); 0 otherwise.
    int cardError = 0;
    bool cancelled = false;
    int refX = 0, refY = 0, refZ = 0;
    int rows = 0, perRow = 0;
    Pattern pattern;

private:
    // fileSize: the bytes the file holds; fromCard: the card's rules for a
    // header-only read (incomplete when the file is shorter than promised).
    bool parse(const Reader& read, std::int64_t fileSize, bool withData, bool fromCard, const Progress& progress);
};
