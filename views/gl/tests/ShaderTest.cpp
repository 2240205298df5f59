// The shaders on the recorder: their uniforms and texture units around a
// surface, a source that does not compile, and replacing one by another.
#include "views/gl/GLDrawing.h"
#include "views/gl/GlRecorder.h"
#include "views/gl/Shader.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Lists the uniforms in the order they were set, each as "name=value" with the first component
// only. The value is cut to four characters, not rounded: 0.4 prints as 0.400000 and becomes
// "0.40", while 100 becomes "100." with its point.
std::vector<std::string> uniformsOf(const GlRecorder& rec)
{
    std::vector<std::string> out;
    for (const auto& c : rec.calls())
        if (c.op == GlRecorder::Uniform)
            out.push_back(c.name + "=" + std::to_string(c.f[0]).substr(0, 4));
    return out;
}

} // namespace

TEST(Shader, TheLithophaneSetsItsUniformsAroundEachSurface)
{
    GlRecorder rec;
    GLDrawing view(&rec);
    view.configureLithopaneShader(0.5);
    ASSERT_NE(view.shader(), nullptr);
    EXPECT_EQ(view.shader()->kind(), Shader::Lithopane);
    const GLuint program = view.shader()->program();
    EXPECT_NE(program, 0u);
    // Drops the calls made while the shader was built, so that front() and back() below are the
    // first and last calls of drawSurface itself.
    rec.clear();
    const std::vector<short> flat(4, 1);
    view.drawSurface(flat.data(), 2, 2, 2, 1.0f, 0, 1, 1, nullptr, false, false, false);
    EXPECT_EQ(uniformsOf(rec), (std::vector<std::string>{"contrast=1.00", "brightness=0.40", "thickness=0.50"}));
    // The program is used before the strips and dropped after them.
    EXPECT_EQ(rec.calls().front().op, GlRecorder::UseProgram);
    EXPECT_EQ(rec.calls().front().a, program);
    EXPECT_EQ(rec.calls().back().op, GlRecorder::UseProgram);
    EXPECT_EQ(rec.calls().back().a, 0u);
}

TEST(Shader, LaminatesBindTheirWoodsOnUnitsOneAndTwo)
{
    QTemporaryDir dir;
    QImage wood(4, 4, QImage::Format_RGB32);
    wood.fill(Qt::darkYellow);
    const QString first = dir.filePath(QStringLiteral("a.png")), second = dir.filePath(QStringLiteral("b.png"));
    ASSERT_TRUE(wood.save(first));
    ASSERT_TRUE(wood.save(second));
    GlRecorder rec;
    GLDrawing view(&rec);
    view.configureRotaryLaminateShader(first, second, 100.0, 0.1, 0.3);
    EXPECT_EQ(view.shader()->kind(), Shader::RotaryLaminate);
    EXPECT_EQ(rec.count(GlRecorder::TexImage), 2);
    // The cast relies on the kind checked above. The pointer belongs to the view's current shader,
    // so it must not be used once another shader is configured below.
    const auto* laminate = static_cast<const LaminateShader*>(view.shader());
    rec.clear();
    view.shader()->setup();
    // A bind call carries no unit of its own, so the loop replays the calls and remembers the last
    // unit made active, starting from OpenGL's default, unit 0.
    std::vector<std::pair<int, unsigned>> binds; // (unit, texture) as bound
    unsigned unit = GL_TEXTURE0;
    for (const auto& c : rec.calls()) {
        if (c.op == GlRecorder::ActiveTexture)
            unit = c.a;
        if (c.op == GlRecorder::BindTexture)
            binds.emplace_back(int(unit - GL_TEXTURE0), c.a);
    }
    EXPECT_EQ(binds, (std::vector<std::pair<int, unsigned>>{{1, laminate->texture1}, {2, laminate->texture2}}));
    EXPECT_EQ(unit, unsigned(GL_TEXTURE0)); // unit 0 is active again
    // The sampler names count from 0 but their values are the units bound above: textureUnit0
    // reads unit 1 and textureUnit1 reads unit 2.
    EXPECT_EQ(uniformsOf(rec), (std::vector<std::string>{"textureUnit0=1.00", "textureUnit1=2.00",
                                                         "transitionDepth1=0.10", "transitionDepth2=0.30",
                                                         "radius=100."}));
    // A second shader deletes the first (program and woods) before it is made.
    rec.clear();
    view.configureLithopaneShader(1.0);
    // Stops the test here if too little was recorded, before calls()[0] is read.
    ASSERT_GE(rec.calls().size(), 4u);
    EXPECT_EQ(rec.calls()[0].op, GlRecorder::UseProgram); // torn down
    EXPECT_EQ(rec.count(GlRecorder::DeleteTexture), 2);
    EXPECT_EQ(rec.count(GlRecorder::DeleteProgram), 1);
    const auto loads = std::find_if(rec.calls().begin(), rec.calls().end(),
                                    [](const GlRecorder::Call& c) { return c.op == GlRecorder::LoadProgram; });
    const auto deletes = std::find_if(rec.calls().begin(), rec.calls().end(),
                                      [](const GlRecorder::Call& c) { return c.op == GlRecorder::DeleteProgram; });
    // Both iterators point into the same call list, so the smaller one was recorded earlier. The
    // count of one DeleteProgram above ensures that the first search found its call.
    EXPECT_LT(deletes, loads);
    view.disableShader();
    EXPECT_EQ(view.shader(), nullptr);
}

TEST(Shader, ASourceThatDoesNotCompileLeavesTheFixedPipeline)
{
    GlRecorder rec;
    // Must be set before the shader is configured, because configuring is what loads the program.
    rec.compiles = false;
    GLDrawing view(&rec);
    view.configureLaminateShader(QStringLiteral("/nonexistent/a.png"), QStringLiteral("/nonexistent/b.png"), 0.1,
                                 0);
    // A failed compile still leaves a shader object in the view, with 0 as its program.
    EXPECT_EQ(view.shader()->program(), 0u);
    rec.clear();
    const std::vector<short> flat(4, 1);
    EXPECT_TRUE(view.drawSurface(flat.data(), 2, 2, 2, 1.0f, 0, 1, 1, nullptr, false, false, false));
    // Counts only the UseProgram calls whose argument is 0. With a compiled program the call
    // before the strips would carry its id instead.
    EXPECT_EQ(rec.count(GlRecorder::UseProgram, 0), 2); // "no program" on both sides
    // The surface is still drawn without a program: the four samples give one primitive.
    EXPECT_EQ(rec.primitives().size(), 1u);
}
