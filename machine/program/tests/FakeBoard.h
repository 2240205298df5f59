#pragma once
// A board of synthetic depth maps for the cut program tests.
#include "machine/program/ScriptBoard.h"

#include <vector>

class FakeBoard : public ScriptBoard
{
public:
    // Length, width and thickness in cells, as the board model orders them.
    FakeBoard(int length, int width, int thickness, float cellsPerInch = 16, QString boardName = "Test")
        : m_length(length), m_width(width), m_thickness(thickness), m_cpi(cellsPerInch), m_name(boardName)
    {
    }

    QString name() const override { return m_name; }
    float unitsPerInch() const override { return m_cpi; }
    int faceWidth(int face) const override { return face == 2 || face == 5 ? m_width : m_length; }
    int faceHeight(int face) const override { return face == 0 || face == 3 ? m_width : m_thickness; }
    int faceThickness(int face) const override
    {
        if (face == 0 || face == 3)
            return m_thickness;
        return face == 1 || face == 4 ? m_width : m_length;
    }
    const short* depthRow(int face, int row) const override
    {
        return map(face).data() + size_t(row) * size_t(faceWidth(face));
    }
    bool noScale() const override { return m_noScale; }
    void scanValues(int* a, int* b, int* c) const override
    {
        *a = m_scan[0];
        *b = m_scan[1];
        *c = m_scan[2];
    }

    void set(int face, int x, int y, short v)
    {
        map(face)[size_t(y) * size_t(faceWidth(face)) + size_t(x)] = v;
    }

    bool m_noScale = false;
    int m_scan[3] = {0, 0, 0};

private:
    // Maps are made on first use, so that huge boards cost nothing in tests
    // that never read them.
    std::vector<short>& map(int face) const
    {
        if (m_maps[face].empty())
            m_maps[face].assign(size_t(faceWidth(face)) * size_t(faceHeight(face)), 0);
        return m_maps[face];
    }

    int m_length, m_width, m_thickness;
    float m_cpi;
    QString m_name;
    mutable std::vector<short> m_maps[6];
};
