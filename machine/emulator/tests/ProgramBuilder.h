/*
 * Writes each command as a four-byte header followed by its fields, high byte first, into `bytes`.
 * Raster and vector commands also leave a zero 32-bit offset, build their data in a second
 * ProgramBuilder, and store it with the place of that offset. The order of calls is the order of
 * the program, and `end` comes last, once: it appends the stored blocks and turns the zeros into
 * file offsets. Arguments are not checked; they are cut to the width of their field.
 */
#pragma once
// A small writer of machine cut programs for the emulator tests: commands
// byte by byte, and raster and vector data blocks appended after the end
// command with their offsets patched in.
#include <QByteArray>
#include <cstdint>
#include <vector>

namespace emutest {

class ProgramBuilder
{
public:
    QByteArray bytes;

    void u8(unsigned v) { bytes.append(static_cast<char>(v & 0xff)); }
    void u16(unsigned v)
    {
        u8(v >> 8);
        u8(v);
    }
    // Negative coordinates arrive here converted to unsigned and keep their low 24 bits: -1
    // becomes FF FF FF.
    void u24(unsigned v)
    {
        u8(v >> 16);
        u16(v);
    }
    void u32(uint32_t v)
    {
        u16(v >> 16);
        u16(v);
    }
    void header(unsigned code)
    {
        u8(0xE3);
        u8(0x3E);
        u8(code);
        // The last header byte is the complement of the code, so 7 is followed by F8 and 255 by
        // 00.
        u8(code ^ 0xFF);
    }

    void projectInfo(unsigned version = 8)
    {
        header(7);
        u16(version);
        u16(0);
        u16(1);
        if (version < 5)
            return;
        u32(0);
        u32(0x01020304);
        u32(0x0A0B0C0D);
        bytes.append("0123456789ABCDEF", 16);
    }
    void setQuality(unsigned q)
    {
        header(8);
        u8(q);
    }
    // A board of the given size in cells (resolution res cells per inch).
    void boardHeader(unsigned res, unsigned thick, unsigned across, unsigned along, unsigned kind = 0,
        unsigned flags = 0x2000, unsigned deepTop = 0, unsigned deepBack = 0)
    {
        header(13);
        u16(res);
        // Lengths are in cells: at 16 per inch, 12 is 0.75 in, 192 is 12 in and 384 is 24 in.
        u16(thick);
        u24(across);
        u24(along);
        u16(kind);
        u16(flags);
        u16(deepTop);
        u16(deepBack);
    }
    void loadWood(unsigned face = 1)
    {
        header(2);
        bytes.append("Test                ", 20);
        u16(face);
    }
    void loadScanWood()
    {
        header(15);
        bytes.append("Scan                ", 20);
        u24(1);
        u24(2);
        u16(3);
    }
    void bitHeader(unsigned n)
    {
        header(11);
        u8(n);
    }
    void bitEntry(unsigned index, unsigned diameterCells, uint32_t code, unsigned use, unsigned res)
    {
        header(12);
        u8(index);
        u16(diameterCells);
        u32(code);
        u16(use);
        u16(0);
        u16(99 * res);
        u16(0);
    }
    void loadBit(unsigned index)
    {
        header(1);
        u8(index);
    }
    // Raster cut over lines x samples cells at (x, y); the data block holds
    // the rows given (each `samples` long).
    void raster(int x, int y, int lines, int samples, int range, const std::vector<std::vector<int>>& rows,
        int level = -1, unsigned flags = 0)
    {
        header(3);
        // Noted before the placeholder is written, so `at` is its first byte; the block index is
        // the one the push_back at the end will fill.
        patches_.push_back({bytes.size(), int(blocks_.size())});
        u32(0);
        u16(flags);
        u24(unsigned(x));
        u24(unsigned(y));
        u16(0);
        u24(unsigned(lines));
        u24(unsigned(samples));
        u16(unsigned(range));
        ProgramBuilder d;
        // The first row's length stands for all rows, so they must be equally long.
        d.u16(rows.empty() ? 0 : unsigned(rows[0].size()));
        d.u16(unsigned(rows.size()));
        d.u16(level >= 0 ? unsigned(level) : 4096);
        for (const auto& row : rows) {
            uint16_t a = 0x500A, b = 0x3C3C;
            for (int v : row) {
                // Each cell is written as an absolute value with its four high bits in the first
                // byte: 0x123 becomes C1 23. Values must fit twelve bits, because the check words
                // take in the whole value.
                d.u8(0xC0 | ((v >> 8) & 0x0F));
                d.u8(v & 0xff);
                // Rotating before the exclusive-or makes b depend on the order of the cells, which
                // a does not.
                b = uint16_t((b << 1) | (b >> 15));
                a ^= uint16_t(v);
                b ^= uint16_t(v);
            }
            d.u16(a);
            d.u16(b);
        }
        blocks_.push_back(d.bytes);
    }

    // A carving vector cut whose points (x, y in cells, depth in cells below
    // the surface) are given; a point with `control` set is a control point.
    struct VPoint
    {
        int x, y, depth;
        bool control = false;
    };
    void vector(const std::vector<VPoint>& points, int maxDepth, unsigned maxPass, unsigned flags = 0)
    {
        header(4);
        patches_.push_back({bytes.size(), int(blocks_.size())});
        u32(0);
        u16(flags | 0x200 | 0x400);
        u24(0);
        u24(0);
        u16(unsigned(maxDepth));
        u16(maxPass);
        ProgramBuilder d;
        d.u16(unsigned(points.size()));
        // Kept outside the loop because control points get no check byte of their own: their bytes
        // stay in k until the next ordinary point writes it and starts again from zero.
        uint8_t k = 0;
        auto put = [&](unsigned byte) {
            d.u8(byte);
            k = uint8_t(uint8_t((k << 1) | (k >> 7)) + uint8_t(byte));
        };
        for (const VPoint& p : points) {
            if (p.control) {
                // Control points come as y then x in sixteenths of a cell, and the top bit marks
                // them: (10, 5) becomes 80 00 50 00 00 A0. Ordinary points mask x to 22 bits,
                // which leaves that bit clear.
                const unsigned yf = 0x800000u | (unsigned(p.y * 16) & 0x3fffffu);
                put(yf >> 16);
                put((yf >> 8) & 0xff);
                put(yf & 0xff);
                const unsigned xf = unsigned(p.x * 16) & 0xffffffu;
                put(xf >> 16);
                put((xf >> 8) & 0xff);
                put(xf & 0xff);
                continue;
            }
            const unsigned xf = unsigned(p.x) & 0x3fffffu;
            put(xf >> 16);
            put((xf >> 8) & 0xff);
            put(xf & 0xff);
            put((unsigned(p.y) >> 8) & 0xff);
            put(unsigned(p.y) & 0xff);
            put(unsigned(p.depth) & 0xff);
            put(0);
            d.u8(k);
            k = 0;
        }
        blocks_.push_back(d.bytes);
    }
    // A cutting vector cut (cut-out) along the points (x, y in cells), with
    // the given pass words, tab word and maximum depth per pass.
    void cutVector(const std::vector<VPoint>& points, unsigned flags, unsigned pass1, unsigned pass2,
        unsigned tabWord, unsigned maxPass)
    {
        header(6);
        patches_.push_back({bytes.size(), int(blocks_.size())});
        u32(0);
        // The bits for the two pass words follow from their values, since a zero word is left out
        // of the command below and the flags must say which are present.
        const unsigned f = flags | 0x300 | (pass1 ? 0x10 : 0) | (pass2 ? 0x20 : 0);
        u16(f);
        u24(0);
        u24(0);
        if (pass1)
            u16(pass1);
        if (pass2)
            u16(pass2);
        u16(tabWord);
        u16(maxPass);
        ProgramBuilder d;
        d.u16(unsigned(points.size()));
        for (const VPoint& p : points) {
            // Unlike in `vector`, each point has its own sum; depth and control are not used, so a
            // point takes five bytes and the check byte.
            uint8_t k = 0;
            auto put = [&](unsigned byte) {
                d.u8(byte);
                k = uint8_t(uint8_t((k << 1) | (k >> 7)) + uint8_t(byte));
            };
            const unsigned xf = unsigned(p.x) & 0x3fffffu;
            put(xf >> 16);
            put((xf >> 8) & 0xff);
            put(xf & 0xff);
            put((unsigned(p.y) >> 8) & 0xff);
            put(unsigned(p.y) & 0xff);
            d.u8(k);
        }
        blocks_.push_back(d.bytes);
    }
    void edgeRout(int inset, int depth, unsigned maxPass)
    {
        header(9);
        u16(0x200);
        u16(unsigned(inset));
        u16(unsigned(depth));
        u16(maxPass);
    }
    void drill(int x, int y, int depth, int diameter, unsigned maxPass, bool through = false)
    {
        header(10);
        // Bit 0 marks a through hole, for which the depth word is left out.
        u16(0x200 | (through ? 1 : 0));
        u24(unsigned(x));
        u24(unsigned(y));
        if (!through)
            u16(unsigned(depth));
        u16(unsigned(diameter));
        u16(maxPass);
    }
    void keyhole(int x, int y, int depth, int length, unsigned direction = 0)
    {
        header(14);
        u16(direction);
        u24(unsigned(x));
        u24(unsigned(y));
        u16(unsigned(depth));
        u16(unsigned(length));
    }
    void end()
    {
        header(255);
        for (const auto& p : patches_) {
            // Taken before the append, when the size is the offset at which the block will start.
            const uint32_t at = uint32_t(bytes.size());
            bytes.append(blocks_[size_t(p.block)]);
            blocks_[size_t(p.block)].clear();
            for (int i = 0; i < 4; ++i)
                bytes[p.at + i] = char((at >> (24 - 8 * i)) & 0xff);
        }
    }

    // ProjectInfo, SetQuality 2 and a 24 x 12 x 0.75 in flat board at 16
    // cells per inch, loaded.
    void flatBoard(unsigned flags = 0x2000)
    {
        projectInfo();
        setQuality(2);
        // The reader turns down a wood load with 23 while the resolution is unknown, so the board
        // header has to come first.
        boardHeader(16, 12, 192, 384, 0, flags);
        loadWood();
    }

private:
    struct Patch
    {
        qsizetype at;
        int block;
    };
    std::vector<Patch> patches_;
    std::vector<QByteArray> blocks_;
};

} // namespace emutest
