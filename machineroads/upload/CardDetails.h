#pragma once
// What a card file says about itself without being read whole: a project's
// quality and the metadata block its builder wrote at the end (times per
// quality, the writing program's version, the board kind). Every length and
// offset comes from the card, so each read is checked against the file size;
// entries of unknown meaning are skipped by their length.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

struct ProgramDetails
{
    int quality = -1;           // quality list index, -1 when the program does not say
    unsigned times[4] = {0, 0, 0, 0}; // seconds by quality index
    bool hasVersion = false;    // the block carried a version entry
    QByteArray version;         // its value, at most 16 bytes, space padded
    int boardKind = -1;         // 0 normal, 1 CO2 car, 2 rotary; -1 not given
    bool hasMetadata = false;   // a metadata block was found
};

// Reads exactly n bytes at offset into out; false when that is not possible.
using ByteReader = std::function<bool(std::int64_t offset, char* out, int n)>;

// The details of a program of `size` bytes. Never reads outside [0, size).
void readProgramDetails(const ByteReader& read, std::int64_t size, ProgramDetails* out);
void readProgramDetails(const QByteArray& program, ProgramDetails* out);

// The details of the project file at a card address (the card is mounted):
// 0; the card's code, with no details, for a file it does not read whole;
// 255 when the file cannot be opened or closed. `step` is called with
// (done, total) while the reader seeks towards the end of the file.
int readCardProgramDetails(int address, ProgramDetails* out,
                           const std::function<void(int, int)>& step = {});

// The board kind as the manager shows it: "Normal", "CO2 car", "Rotary", or
// nothing for any other value.
QString boardKindText(int kind);
