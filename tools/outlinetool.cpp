// links: model
// Prints the curve outline of each carving of a small built-in board: its
// kind, curve count, length, box and the number of samples taken at the
// given step (1 cell unless --step says otherwise), and with --offset D the
// piece count and box of the outline offset by D cells (sharp corners).
// Exit code 0, or 2 on bad usage.
//
//   outlinetool [--step S] [--offset D]
#include "curves/SmCompositeCurve.h"
#include "curves/path/SmPath.h"
#include "model/board/Board.h"
#include "model/board/Startup.h"
#include "model/carving/Carving.h"
#include "model/outline/CarvingOutline.h"
#include "tools/common/Tool.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Reads all options first, so a bad argument ends the run before any carving exists. It then puts
// three carvings on one board and takes them through the same loop: buildCarvingOutline makes a
// path, evaluate samples it at the step, and the figures are read from the path afterwards. With
// an offset, the path's curves are also gathered into one composite curve, and the box comes from
// the separate curve that receives the offset result.
const char* const helpText =
    "Prints the curve outline of each carving of a small built-in board: its\n"
    "kind, curve count, length, box and the number of samples taken at the step.\n"
    "  --step S     sample step in cells (default 1)\n"
    "  --offset D   also the piece count and box of the outline offset by D\n"
    "               cells (sharp corners)\n"
    "Exit code 0, or 2 on bad usage.\n";

// Accepts the text only if strtod consumed all of it: "1.5x" fails because end stops at the x, and
// an empty text fails because end never moves. The target is overwritten even on failure, so
// callers must not use it then.
bool number(const char* text, double* out)
{
    char* end = nullptr;
    *out = std::strtod(text, &end);
    return end && *end == 0 && end != text;
}

Vertex* point(Carving* c, double x, double y, Vertex::Form form = Vertex::FLine)
{
    return c->addVertex(Dim(x), Dim(y), Vertex::VDimension, form, Vertex::ICorner, nullptr);
}

// The carvings made in this tool have the first two types, so the default is reached only if
// another type is added to the list.
const char* kindName(const Carving* c)
{
    switch (c->type) {
    case Carving::VectorOutline:
        return "outline";
    case Carving::Circle:
        return "circle";
    default:
        return "other";
    }
}

// Values printed to one decimal, with a negative zero shown as zero.
double tidy(double v)
{
    // Without this, -0.04 would print as "-0.0" under %.1f. The limits are exclusive because -0.05
    // already prints as -0.1.
    return v > -0.05 && v < 0.05 ? 0.0 : v;
}

int outlines(const tool::Tool& tool, int argc, char** argv)
{
    double step = 1.0, offset = 0.0;
    bool withOffset = false;
    for (int i = 1; i < argc; ++i) {
        const bool known = !std::strcmp(argv[i], "--step") || !std::strcmp(argv[i], "--offset");
        if (!known)
            return tool.usage(QStringLiteral("unknown argument \"%1\"").arg(QString::fromLocal8Bit(argv[i])));
        if (i + 1 >= argc)
            return tool.usage(QStringLiteral("%1 needs a value").arg(QString::fromLocal8Bit(argv[i])));
        if (!std::strcmp(argv[i], "--step")) {
            // Written as a negated comparison so that NaN is refused too; step <= 0 would let it
            // through.
            if (!number(argv[++i], &step) || !(step > 0))
                return tool.usage(QStringLiteral("the step is a number above 0"));
        } else {
            // The value is taken whatever it starts with, so "--offset -2" gives a negative
            // offset.
            if (!number(argv[++i], &offset))
                return tool.usage(QStringLiteral("the offset is a number"));
            // A separate flag, since 0 is a valid offset and still gets its output line.
            withOffset = true;
        }
    }

    Board board(100, 1000, 500, 50, Inches, "outlines");
    QList<Carving*> carvings;

    auto* square = new Carving(&board, TopFace, Carving::VectorOutline);
    // The first corner is not repeated; closing the fourth side is left to setAutoClose.
    for (auto [x, y] : {std::pair {100, 100}, {110, 100}, {110, 110}, {100, 110}})
        point(square, x, y);
    square->setAutoClose(true);
    carvings << square;

    auto* bezier = new Carving(&board, TopFace, Carving::VectorOutline);
    point(bezier, 200, 100, Vertex::FBezier);
    point(bezier, 260, 140);
    point(bezier, 300, 100);
    carvings << bezier;

    auto* circle = new Carving(&board, TopFace, Carving::Circle);
    // Added directly because point always passes VDimension. The next two vertices lie 40 cells
    // from this centre in x and 20 in y.
    circle->addVertex(Dim(500), Dim(250), Vertex::VCenter, Vertex::FLine, Vertex::ICorner, nullptr);
    point(circle, 540, 250);
    point(circle, 500, 270);
    carvings << circle;

    int index = 0;
    for (Carving* c : carvings) {
        std::unique_ptr<SmPath> path(buildCarvingOutline(*c, true));
        path->evaluate(step);
        std::printf("carving %d %s: curves=%d length=%.1f box=(%.1f,%.1f)-(%.1f,%.1f) samples=%d loop=%s\n",
            index++, kindName(c), path->count(), tidy(path->length()), tidy(path->minX), tidy(path->minY),
            tidy(path->maxX), tidy(path->maxY), path->sampleCount(), path->isLoop() ? "yes" : "no");
        if (withOffset) {
            SmCompositeCurve comp, out;
            for (const SmCurve* curve : path->curves())
                comp.addCurve(curve->getCurve());
            const int pieces = comp.offset(offset, true, true, &out);
            // The box starts inside out so that the first point replaces every side. With no
            // pieces these limits would remain, which is why the box is printed only for a
            // positive count.
            double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
            out.updateBoundingBox(x0, y0, x1, y1);
            if (pieces > 0)
                std::printf("  offset %.1f: pieces=%d box=(%.1f,%.1f)-(%.1f,%.1f)\n", offset, pieces,
                    tidy(x0), tidy(y0), tidy(x1), tidy(y1));
            else
                std::printf("  offset %.1f: pieces=0\n", offset);
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    tool::Tool tool("outlinetool", "outlinetool [--step S] [--offset D]", helpText);
    if (tool.help(argc, argv))
        return 0;
    initModel();
    return tool.run([&] { return outlines(tool, argc, argv); });
}
