/*
 * Works out in whole board cells where the parts of the car go, with plain arithmetic and cell
 * maps and no board object. Hole finding feeds drill placing: the boxes found in the slab map are
 * shifted to where the top relief lies, and a top drill is then mirrored for the back face. Tab,
 * outline region and reliefs share one anchor, the board's right edge, so a relief's width decides
 * how much is left at the nose. The functions keep no state between calls.
 */
#include "stl/car/CarLayout.h"

#include <QCoreApplication>
#include <QDebug>
#include <algorithm>
#include <cmath>

namespace stl::car {

PlaneOffsets planeOffsets(double minZ, double maxZ, double planeZ, double unitsPerInch)
{
    // Both ends move by the same amount, so the middle stays put: -20 to 30 gives 5, and a plane
    // at 7.54 with 25.4 units per inch gives 2.54 / 25.4 * 128 = 12.8.
    const double hi = maxZ + 1.0 / 128, lo = minZ - 1.0 / 128, mid = (hi + lo) / 2;
    PlaneOffsets o;
    // Avoids dividing by zero; both offsets stay 0.
    if (unitsPerInch == 0)
        return o;
    o.front = (planeZ - mid) / unitsPerInch * kCellsPerInch;
    o.back = (mid - planeZ) / unitsPerInch * kCellsPerInch;
    return o;
}

std::vector<QRect> findAxleHoles(const uint16_t* cells, int w, int h)
{
    std::vector<QRect> holes;
    if (!cells || w <= 0 || h <= 0)
        return holes;
    // 1 body, 0 not yet known, 2 outside, 3.. hole labels.
    std::vector<uint8_t> m(size_t(w) * size_t(h));
    for (size_t i = 0; i < m.size(); ++i)
        m[i] = cells[i] ? 1 : 0;
    auto at = [&](int x, int y) -> uint8_t& { return m[size_t(y) * size_t(w) + size_t(x)]; };
    // Outside, by rows: from either edge up to the body.
    for (int y = 0; y < h; ++y) {
        // These sweeps seed the spreading below. An empty rim row is marked whole here, which lets
        // openings in the body's top and bottom be reached from it.
        for (int x = 0; x < w && at(x, y) != 1; ++x)
            at(x, y) = 2;
        for (int x = w - 1; x >= 1 && at(x, y) != 1; --x)
            at(x, y) = 2;
    }
    // Outside, by spreading to the four neighbours until nothing changes.
    for (bool changed = true; changed;) {
        // Marks are made in place, so one pass carries them far right and down but only one cell
        // left or up; hence the repeats. It ends because each further pass needs a newly marked
        // cell.
        changed = false;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (at(x, y) != 0)
                    continue;
                // Four neighbours here but eight for holes: the outside doesn't leak through a
                // diagonal gap in the body, while hole cells touching at a corner stay together.
                if ((x > 0 && at(x - 1, y) == 2) || (x + 1 < w && at(x + 1, y) == 2) || (y > 0 && at(x, y - 1) == 2) ||
                    (y + 1 < h && at(x, y + 1) == 2)) {
                    at(x, y) = 2;
                    changed = true;
                }
            }
    }
    // Holes: what is left, connected through the eight neighbours.
    std::vector<int> stack;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (at(x, y) != 0)
                continue;
            // Labels run from 3 to 255. One more would wrap to 0, the mark for unknown cells, and
            // the fill would push the same cells forever.
            if (holes.size() >= 253)
                return holes;
            const uint8_t label = uint8_t(holes.size() + 3);
            QRect box(QPoint(x, y), QPoint(x, y));
            at(x, y) = label;
            stack.assign(1, y * w + x);
            while (!stack.empty()) {
                const int i = stack.back();
                stack.pop_back();
                const int cx = i % w, cy = i / w;
                box.setLeft(std::min(box.left(), cx));
                box.setRight(std::max(box.right(), cx));
                box.setTop(std::min(box.top(), cy));
                box.setBottom(std::max(box.bottom(), cy));
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = cx + dx, ny = cy + dy;
                        if ((dx || dy) && nx >= 0 && nx < w && ny >= 0 && ny < h && at(nx, ny) == 0) {
                            // Labelled when pushed, so no cell enters the stack twice.
                            at(nx, ny) = label;
                            stack.push_back(ny * w + nx);
                        }
                    }
            }
            holes.push_back(box);
        }
    return holes;
}

QString axleWarningTitle()
{
    return QCoreApplication::translate("StlImportWizard", "Problem finding axle holes");
}

std::vector<QPoint> axleDrills(const std::vector<QRect>& holes, int reliefWidth, int reliefHeight,
                               QString* warning)
{
    std::vector<QPoint> drills;
    // Hole cells are taken as relief cells, so the slab map must share the top relief's origin and
    // scale. Halves round down.
    for (const QRect& r : holes)
        drills.emplace_back(kBoardWidth + (r.left() + r.right()) / 2 - reliefWidth,
                            kBoardHeight + (r.top() + r.bottom()) / 2 - reliefHeight);
    const QPoint rear(int(kBoardWidth - 0.8 * reliefWidth), 304), front(int(kBoardWidth - 0.3 * reliefWidth), 272);
    QString text;
    if (drills.size() == 1) {
        // The added drill goes to the other end: a lone hole left of column 768 is taken as the
        // rear one.
        drills.push_back(drills.front().x() < kBoardWidth / 2 ? front : rear);
        text = QCoreApplication::translate("StlImportWizard",
                                           "Only one axle hole was found during import\n"
                                           "An additional drill has been added at the default location\n"
                                           "You will need to adjust its position manually");
    } else if (drills.empty()) {
        drills.push_back(rear);
        drills.push_back(front);
        text = QCoreApplication::translate("StlImportWizard",
                                           "No Axle holes were found during import\n"
                                           "Drills have been added at default locations\n"
                                           "You will need to adjust their positions manually");
    } else if (drills.size() > 2) {
        text = QCoreApplication::translate("StlImportWizard",
                                           "More than two axle holes were found during import\n"
                                           "Please delete any extra drills from the model");
    }
    // Written even when empty, which clears a caller's old text.
    if (warning)
        *warning = text;
    return drills;
}

QPoint mirroredDrill(QPoint top)
{
    // Rows run from 0 to 351, so 87 becomes 264, and mirroring twice gives the row back.
    return QPoint(top.x(), kBoardHeight - 1 - top.y());
}

QPolygon noseTab(Face face, int reliefWidth)
{
    int xr, ya, yb;
    if (face == Top) {
        xr = std::max(112, kBoardWidth - reliefWidth);
        ya = kBoardHeight;
        yb = 64;
    } else {
        // The back tab reaches 32 columns into the relief, but neither tab is narrower than 112.
        xr = std::max(112, int(kBoardWidth - reliefWidth + 32));
        ya = 0;
        yb = 288;
    }
    return QPolygon({QPoint(0, ya), QPoint(xr, ya), QPoint(xr, yb), QPoint(0, yb), QPoint(0, ya)});
}

bool outlineRegion(Face face, const uint16_t* relief, int W, int PH, OutlineRegion* out)
{
    if (face != Top && face != Back) {
        qDebug("addOutlineRegion: Invalid face");
        face = Back;
    }
    // Returns before out is touched, so the caller's region keeps its old contents.
    if (!relief || W <= 0 || PH <= 0)
        return false;
    const int H = PH + kOutlineExtraRows;
    const int w = std::min(W, kBoardWidth), h = std::min(H, kBoardHeight);
    // On the back the first 32 relief columns are left out, in step with the nose tab.
    const int x0 = std::max(0, face == Top ? kBoardWidth - W : kBoardWidth - W + 32);
    OutlineRegion r;
    r.width = w;
    r.height = h;
    r.x = kBoardWidth - W;
    r.y = face == Top ? kBoardHeight - H : 0;
    r.mask.assign(size_t(w) * size_t(h), 0);
    // The relief is read with its full width W as stride, while the mask uses the clipped w.
    auto cell = [&](int x, int y) { return relief[size_t(y) * size_t(W) + size_t(x)]; };
    if (face == Top) {
        for (int c = std::max(0, w + x0 - kBoardWidth); c < w; ++c) {
            int first = -1;
            for (int y = 0; y < PH && first < 0; ++y)
                if (cell(c, y))
                    first = y;
            if (first < 0)
                continue;
            // Fills without looking at the relief again, so gaps and holes beneath the first body
            // cell are covered too.
            for (int y = first; y < h; ++y)
                r.mask[size_t(y) * size_t(w) + size_t(c)] = 1;
        }
    } else {
        const int n = kBoardWidth - x0;
        // Starts at column 32 unless the relief is over 1568 wide. With 32 columns or fewer the
        // mask stays blank, yet the call still succeeds.
        for (int c = std::max(0, W - n); c < W && c < w; ++c) {
            int last = -1;
            for (int y = PH - 1; y >= 0 && last < 0; --y)
                if (cell(c, y))
                    last = y;
            if (last < 0)
                continue;
            for (int y = std::min(last + kOutlineExtraRows, h - 1); y >= 0; --y)
                r.mask[size_t(y) * size_t(w) + size_t(c)] = 1;
        }
    }
    // A narrower relief gives a taller band. At the full 1536 columns the top gets 32 / 6 + 96,
    // cut to 101 rows.
    r.bandRows = int((double(std::max(0, kBoardWidth - W) + x0) + 32) * 256 / kBoardWidth + 96);
    r.bandY = face == Top ? kBoardHeight - r.bandRows : 0;
    *out = std::move(r);
    return true;
}

QPoint reliefPlace(Face face, int width, int height)
{
    return QPoint(kBoardWidth - width, face == Top ? kBoardHeight - height : 0);
}

QPoint cartridgePlace(Face face, int width)
{
    return QPoint(kBoardWidth - width, face == Top ? kCartridgeYTop : kCartridgeYBack);
}

} // namespace stl::car
