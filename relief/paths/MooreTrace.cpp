#include "relief/paths/MooreTrace.h"

#include <cmath>
#include <vector>

const int mooreDir[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};

bool inFigure(const unsigned short* flags, int width, int height, int x, int y, const Pen& pen,
              unsigned short mask)
{
    auto hit = [&](int px, int py) {
        return px >= 0 && px < width && py >= 0 && py < height &&
               (flags[size_t(py) * width + px] & mask) != 0;
    };
    if (pen.points.isEmpty()) {
        if (x == 0)
            return false;
        return hit(x - 1, y) && hit(x + 1, y) && hit(x, y - 1) && hit(x, y + 1);
    }
    for (const QPoint& p : pen.points)
        if (hit(x + p.x(), y + p.y()))
            return true;
    return false;
}

PathList mooreTrace(const unsigned short* map, int width, int height, int radius, int x0, int y0,
                    int maxPaths)
{
    if (width <= 0 || height <= 0 || radius < 0)
        return PathList();
    const int w = width + 2 * radius, h = height + 2 * radius;
    std::vector<unsigned short> scratch(size_t(w) * size_t(h), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (map[size_t(y) * width + x])
                scratch[size_t(y + radius) * w + (x + radius)] = MooreFigure;
    return mooreTrace2(scratch.data(), w, h, radius, x0 - radius, y0 - radius, maxPaths);
}

PathList mooreTrace2(unsigned short* flags, int width, int height, int radius, int x0, int y0,
                     int maxPaths)
{
    PathList result;
    if (width <= 0 || height <= 0 || radius < 0)
        return result;
    Pen rim, disc;
    for (int y = -radius; y <= radius; ++y)
        for (int x = -radius; x <= radius; ++x) {
            const int d = int(std::trunc(std::sqrt(double(x * x + y * y)) + 0.5));
            if (d == radius)
                rim.add(x, y);
            else if (d < radius)
                disc.add(x, y);
        }

    const long long cells = (long long)width * height;
    auto qualifies = [&](int x, int y) {
        return inFigure(flags, width, height, x, y, rim, MooreFigure) &&
               !inFigure(flags, width, height, x, y, disc, MooreFigure | MooreExcluded);
    };
    // A walk that never comes back to its start would run for ever; no true
    // outline takes more steps than this.
    const long long stepLimit = 16 * cells + 64;

    int remaining = maxPaths;
    for (int sy = 0; sy < height && remaining != 0; ++sy) {
        for (int sx = 0; sx < width && remaining != 0; ++sx) {
            if (flags[size_t(sy) * width + sx] & MooreRecorded)
                continue;
            if (!inFigure(flags, width, height, sx, sy, rim, MooreFigure) ||
                inFigure(flags, width, height, sx, sy, disc,
                         MooreFigure | MooreExcluded | MooreRecorded))
                continue;

            int cx = sx, cy = sy, dir = 0, returns = 0;
            Path* path = nullptr;
            for (long long steps = 0; remaining != 0; ++steps) {
                if (!path && returns > 1)
                    break;
                if (steps > stepLimit) {
                    qWarning("MooreTrace: walk from %d,%d does not return", sx, sy);
                    if (path)
                        path->end();
                    break;
                }
                for (int t = 0; t < 8; ++t) {
                    const int i = (dir + t) % 8;
                    const int nx = cx + mooreDir[i][0], ny = cy + mooreDir[i][1];
                    const long long idx = (long long)ny * width + nx;
                    if (idx < 0 || idx >= cells) {
                        qWarning("MooreTrace out of bounds: index = %lld, max = %lld", idx, cells);
                        continue;
                    }
                    if (!qualifies(nx, ny))
                        continue;
                    unsigned short& n = flags[idx];
                    if (!(n & MooreRecorded)) {
                        if (path) {
                            path->put(nx + x0, ny + y0, 0);
                            n |= MooreRecorded;
                        } else if (!(n & MooreVisited)) {
                            n |= MooreVisited;
                        } else if (!inFigure(flags, width, height, nx, ny, disc, MooreRecorded)) {
                            path = new Path(1);
                            result.append(path);
                            path->put(cx + x0, cy + y0, 0);
                            flags[size_t(cy) * width + cx] |= MooreRecorded;
                            path->put(nx + x0, ny + y0, 0);
                            n |= MooreRecorded;
                        }
                    } else if (path) {
                        path->put(nx + x0, ny + y0, 0);
                        path->end();
                        path = nullptr;
                        --remaining;
                    }
                    cx = nx;
                    cy = ny;
                    dir = (i + 5) % 8;
                    break;
                }
                if (cx == sx && cy == sy)
                    ++returns;
            }
        }
    }
    return result;
}
