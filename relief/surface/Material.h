#pragma once
// A value-noise material: octaves of cosine-interpolated lattice noise with
// optional smoothing, a threshold, banding through a scale, a cosine output
// filter and 3 x 3 blur passes. Equal parameters always give the same map.
// Large maps are kept in the object and made again only when a parameter or
// the size changed.
#include <QMutex>
#include <memory>

class Fio;
class ProgressReporter;

class Material
{
public:
    Material(double hFrequency, double vFrequency, int octaves, bool smoothing, double persistence,
        double threshold, int scale, int blur, bool cosineFilter);
    Material(const Material& other);
    Material& operator=(const Material&) = delete;
    virtual ~Material();

    // Compares the nine parameters (reals exactly).
    bool operator==(const Material& other) const;
    bool operator!=(const Material& other) const { return !(*this == other); }

    bool save(Fio* f) const;
    // A new material owned by the caller, or null when the record is bad.
    static Material* load(Fio* f);

    // A new array of w x h values that the caller frees. Windows below 257
    // in both directions are made each time; larger ones come from the
    // cache, made again when dirty or of another size.
    float* getMaterial(int w, int h);
    // A new array of w x h values (see Material.cpp); progress may be null.
    float* generate(int w, int h, ProgressReporter* progress);

    // The lattice noise at (x, y), in (-1, 1].
    static float noise(int x, int y);
    static void smooth(float* out, const float* prev, const float* cur, const float* next, int n);
    static float interpolate(const float* row0, const float* row1, int n, double x, double y);

    double hFrequency;
    double vFrequency;
    int octaves;
    bool smoothing;
    double persistence;
    double threshold;
    int scale;
    int blur;
    bool cosineFilter;
    bool dirty = true;

private:
    QMutex cacheMutex;
    std::unique_ptr<float[]> cache;
    int cacheWidth = 0;
    int cacheHeight = 0;
};
