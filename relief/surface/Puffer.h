#pragma once
// The puff of an area: a map of each cell's distance to the nearest cell
// outside the area (or, for the bubble, a relaxation of the area), turned
// into a relief through one of four profile generators.
#include "relief/pattern/Pattern.h"

#include <QImage>
#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>

class ProgressReporter;
class SurfaceRegion;

// A vector to the nearest outside cell; x < 0 stands for no vector, which
// compares as an infinite distance on the right of operator<.
struct PufferVect
{
    int x = -1;
    int y = 0;

    PufferVect() = default;
    PufferVect(int x, int y) : x(x), y(y) { }
    bool isVector() const { return x >= 0; }
    long long sq() const { return (long long)x * x + (long long)y * y; }
    // A no-vector operand gives that operand (the left one first).
    PufferVect operator+(const PufferVect& o) const
    {
        if (!isVector())
            return *this;
        if (!o.isVector())
            return o;
        return PufferVect(x + o.x, y + o.y);
    }
    // Squared lengths; a no-vector on the left is never smaller nor larger,
    // one on the right is larger than (and smaller than) any vector.
    bool operator<(const PufferVect& o) const
    {
        if (!isVector())
            return false;
        return !o.isVector() || sq() < o.sq();
    }
    bool operator>(const PufferVect& o) const
    {
        if (!isVector())
            return false;
        return !o.isVector() || sq() > o.sq();
    }
    float mag() const { return std::sqrt(float(x) * float(x) + float(y) * float(y)); }
};

struct PufferMapItem
{
    int dx = 0;
    int dy = 0;
    int index = 0;
    uint8_t pending = 0;
    uint8_t hasDistance = 0;

    void setDist(int x, int y)
    {
        dx = x;
        dy = y;
        hasDistance = 1;
    }
    PufferVect vect() const { return hasDistance ? PufferVect(dx, dy) : PufferVect(); }
};

class PufferGenerator
{
public:
    PufferGenerator(float maxDistance, float height) : maxDistance(maxDistance), height(height) { }
    virtual ~PufferGenerator() = default;
    virtual uint16_t generate(double d) = 0;

    float maxDistance;
    float height; // grid units
};

// A plateau with sloped edges.
class FlatGenerator : public PufferGenerator
{
public:
    FlatGenerator(float maxDistance, float height, double angle);
    uint16_t generate(double d) override;
    double angle;
};

// A bevel rising to the middle.
class WedgeGenerator : public PufferGenerator
{
public:
    using PufferGenerator::PufferGenerator;
    uint16_t generate(double d) override;
};

// An elliptic cushion whose edge slope follows the angle.
class CurveGenerator : public PufferGenerator
{
public:
    CurveGenerator(float maxDistance, float height, double angle);
    uint16_t generate(double d) override;
    double angle;
    float k = 0, b = 0, A = 0, C = 0;
};

// A soft dome over the relaxed map.
class BubbleGenerator : public PufferGenerator
{
public:
    BubbleGenerator(float maxDistance, float height, double angle);
    uint16_t generate(double d) override;
    double angle;
    double p = 1, D = 1;
};

class Puffer
{
public:
    // The area of the region carving, framed by a border of zeros.
    Puffer(float pixelsPerInch, const SurfaceRegion& carving);
    // The area as an image: cells of colour index 0 (padded by one cell).
    Puffer(float pixelsPerInch, const QImage& area);
    // The area as a relief, taken as it is.
    Puffer(float pixelsPerInch, const Pattern& area);
    virtual ~Puffer();
    Puffer(const Puffer&) = delete;
    Puffer& operator=(const Puffer&) = delete;

    // A new pattern of (w + 2) x (h + 2) with the given one's heights inside
    // a border of zeros, and its name.
    static Pattern trimPattern(const Pattern& p);

    bool hasArea() const { return pattern.data && pattern.data->hasSamples(); }

    // The distance map (mapWidth x mapHeight values, -1 outside the area),
    // owned by the caller; null when cancelled.
    float* processMap(ProgressReporter* progress);
    // The relaxed map of the bubble; null when cancelled or without area.
    float* processMapSmooth(ProgressReporter* progress);

    Pattern genFlatPattern(double angle, float height, const float* map);
    Pattern genWedgePattern(float height, const float* map);
    Pattern genCurvePattern(double angle, float height, const float* map);
    Pattern genBubblePattern(double angle, float height, const float* map);
    Pattern genPattern(PufferGenerator* generator, const float* map);

    QImage image;
    Pattern pattern;
    PufferMapItem* items = nullptr;
    double maxDistance = 0;
    float pixelsPerInch = 0;
    int mapWidth = 0;
    int mapHeight = 0;
    bool padded = false;

private:
    void init();
    void prepMap(std::deque<PufferMapItem*>* queue);
    // Whether the cell (x, y) of the map belongs to the area.
    bool inArea(int x, int y) const;
};
