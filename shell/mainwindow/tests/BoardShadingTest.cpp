// The choice of the shader a board's faces are drawn with, over the
// texture choice, the board's layers and the drawing context's version.
#include "shell/mainwindow/BoardShading.h"
#include "model/board/Board.h"

#include <gtest/gtest.h>
#include <cmath>
#include <memory>

namespace {

// Keeps an empty name empty and prefixes any other, so an expected path also shows that the name
// went through this function.
QString pathOf(const QString& name)
{
    return name.isEmpty() ? QString() : QStringLiteral("/woods/") + name;
}

} // namespace

TEST(BoardShading, TheTextureChoiceAndTheLayersDecideTheShader)
{
    // 100 cells per inch, 4 x 2 inches, half an inch thick.
    auto board = std::make_unique<Board>(100, 400, 200, 50, Inches, QStringLiteral("b"));
    struct Row
    {
        const char* what;
        bool litho, wood, rotary;
        // The rows pin the limit from both sides: with the same two layers, 2.0 gives no shader
        // and 2.1 gives Laminate.
        float gl;
        const char *top, *core;
        // In inches: at the board's 100 cells per inch, 0.25 is 25 cells and 0.005 is half a cell,
        // too thin to count as a layer.
        double depth1;
        BoardShading::Kind kind;
        // Empty where a shader is expected, and also where the wood texture is off.
        const char* topTexture;
    };
    const Row rows[] = {
        {"two layers", false, true, false, 2.1f, "oak.jpg", "pine.jpg", 0.25, BoardShading::Laminate, ""},
        {"two layers, rotary view", false, true, true, 3.0f, "oak.jpg", "pine.jpg", 0.25,
         BoardShading::RotaryLaminate, ""},
        {"lithophane wins over layers", true, true, false, 3.0f, "oak.jpg", "pine.jpg", 0.25,
         BoardShading::Lithophane, ""},
        {"no core", false, true, false, 3.0f, "oak.jpg", "", 0.25, BoardShading::None, "/woods/oak.jpg"},
        {"core as top", false, true, false, 3.0f, "oak.jpg", "oak.jpg", 0.25, BoardShading::None,
         "/woods/oak.jpg"},
        {"first layer under a cell", false, true, false, 3.0f, "oak.jpg", "pine.jpg", 0.005, BoardShading::None,
         "/woods/oak.jpg"},
        {"old drawing context", false, true, false, 2.0f, "oak.jpg", "pine.jpg", 0.25, BoardShading::None,
         "/woods/oak.jpg"},
        {"no texture", false, false, false, 3.0f, "oak.jpg", "pine.jpg", 0.25, BoardShading::None, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // One board serves all rows, so each row must set every field the choice depends on, or
        // the previous row's value would leak in.
        board->skinTexture = QString::fromLatin1(r.top);
        board->coreTexture = QString::fromLatin1(r.core);
        board->transitionDepth1 = r.depth1;
        board->transitionDepth2 = 0.5;
        const BoardShading s = chooseBoardShading(board.get(), r.litho, r.wood, r.rotary, r.gl, &pathOf);
        EXPECT_EQ(s.kind, r.kind);
        EXPECT_EQ(s.topTexture, QString::fromLatin1(r.topTexture));
        // The constants below hold because every laminate row uses oak over pine at 0.25; a row
        // with other values needs its own expectations.
        if (r.kind == BoardShading::Laminate || r.kind == BoardShading::RotaryLaminate) {
            EXPECT_EQ(s.top, QStringLiteral("/woods/oak.jpg"));
            EXPECT_EQ(s.core, QStringLiteral("/woods/pine.jpg"));
            EXPECT_DOUBLE_EQ(s.depth1, 25);
            // 0.5 inch times 100 is 50 cells, the board's full thickness.
            EXPECT_DOUBLE_EQ(s.depth2, 50);
        }
        if (r.kind == BoardShading::RotaryLaminate) {
            // The 200-cell side is taken as the circumference, giving a radius of about 31.83
            // cells.
            EXPECT_NEAR(s.radius, 200 / (2 * M_PI), 1e-9);
        }
        if (r.kind == BoardShading::Lithophane) {
            EXPECT_EQ(s.thickness, 50);
        }
    }
    // Without a board: no shader, but a lithophane still asks for one.
    EXPECT_EQ(chooseBoardShading(nullptr, false, true, false, 3.0f, &pathOf).kind, BoardShading::None);
    const BoardShading litho = chooseBoardShading(nullptr, true, true, false, 3.0f, &pathOf);
    EXPECT_EQ(litho.kind, BoardShading::Lithophane);
    // With no board to measure, the thickness is zero.
    EXPECT_EQ(litho.thickness, 0);
}
