#pragma once
// The blurred stroke base of a blur stroke. Every dab of the blur tool
// blends the blur of the samples as they were when the stroke began into
// the layer; that blur is the same for every dab that covers a sample, so
// it is made once per stroke, a tile at a time as the stroke first reaches
// it, and a dab costs the blend of its own box only.
#include <QRect>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class BlurBase
{
public:
    // The samples of a rectangle (inside the map) as the stroke began, row
    // after row.
    using Source = std::function<void(const QRect& rect, uint16_t* out)>;

    // A w x h map blurred with the Gaussian kernel of the blur strength
    // (the tool pressure n: sigma n / 50 + 0.78, size n / 10 + 3 made odd),
    // samples outside the map counting as 0.
    BlurBase(int width, int height, int strength, Source source);

    int strength() const { return m_strength; }
    // Makes the blur of every tile that r (clipped to the map) meets.
    void prepare(const QRect& r);
    // A row of prepared samples from column x (prepare first).
    const uint16_t* row(int x, int y) const { return m_blurred.get() + size_t(y) * m_width + x; }

    static constexpr int Tile = 32;

private:
    void blurTile(int tx, int ty);

    int m_width, m_height, m_strength;
    Source m_source;
    int m_size = 1; // kernel side
    std::vector<int> m_kernel;
    int m_sum = 1;
    std::unique_ptr<uint16_t[]> m_blurred; // pages taken as tiles are made
    std::vector<uint8_t> m_done;
    std::vector<uint16_t> m_in; // a tile and its margin, scratch
    std::vector<int32_t> m_acc;
};

// The blend of one row of a blur dab: each cell moves from its sample
// towards the blurred one by the pen's weight out of 16384.
void blurBlendRow(uint16_t* out, const uint16_t* blurred, const uint16_t* weights, int n);
