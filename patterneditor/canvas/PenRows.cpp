#include "patterneditor/canvas/PenRows.h"

#include "patterneditor/canvas/CanvasTypes.h"
#include "foundation/runtime/VectorState.h"

#include <algorithm>

namespace {
constexpr int Full = 16384;
}


// Kept branch-free per cell so the compiler can work on several cells at
// once; built again for processors with wider lanes where the build allows.
QEL_VECTOR_CLONES void dabRow(int tool, uint16_t* row, const uint16_t* p, const uint8_t* in, const double* f, int n,
                              int a, int z, int carveLift, bool flat)
{
    // A flat pen weighs A everywhere: w - 1 x (w - A) is A exactly.
    if (flat && tool != EditorTool::Carve) {
        for (int i = 0; i < n; ++i) {
            const int w = row[i];
            const bool take = in[i] && (tool == EditorTool::Paint || (tool == EditorTool::MagicPaint && a > w) ||
                                        (tool == EditorTool::Eraser && a < w));
            row[i] = uint16_t(take ? a : w);
        }
        return;
    }
    switch (tool) {
    case EditorTool::Paint:
        for (int i = 0; i < n; ++i) {
            const int w = row[i];
            const int c = a ? std::clamp(int(w - f[i] * (w - a)), 0, Full) : 0;
            row[i] = uint16_t(in[i] ? c : w);
        }
        break;
    case EditorTool::MagicPaint:
        for (int i = 0; i < n; ++i) {
            const int w = row[i];
            const int c = a ? std::clamp(int(w - f[i] * (w - a)), 0, Full) : 0;
            row[i] = uint16_t(in[i] && p[i] > w ? c : w);
        }
        break;
    case EditorTool::Eraser:
        for (int i = 0; i < n; ++i) {
            const int w = row[i];
            const int c = a ? std::clamp(int(w - f[i] * (w - a)), 0, Full) : 0;
            row[i] = uint16_t(in[i] && p[i] < w ? c : w);
        }
        break;
    case EditorTool::Carve:
        for (int i = 0; i < n; ++i) {
            const int w = row[i];
            const int d = std::clamp(int(z - (long long)p[i] * a / Full + carveLift), 0, Full);
            row[i] = uint16_t(in[i] ? std::min(d, w) : w);
        }
        break;
    default:
        break;
    }
}

