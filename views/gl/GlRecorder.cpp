/*
 * Turns each GlApi call into a Call record and a per-kind counter, so a caller can check
 * afterwards what a view asked of OpenGL. Every override goes through add(); drawArrays and
 * drawMesh also feed their vertices back through begin, normal, vertex and end, so indexed and
 * array draws look like immediate ones. primitives() replays the kept calls as a small state
 * machine to rebuild each block. Matrices, buffer bytes and texts are stored beside the call list
 * and are updated even when calls are only counted.
 */
#include "views/gl/GlRecorder.h"

#include <algorithm>
#include <cstring>

void GlRecorder::add(Op op, unsigned a, unsigned b, float f0, float f1, float f2, float f3,
                     std::string name)
{
    // Counting comes before the keep test, so count(op) is right even when no calls are stored;
    // what reads m_calls, such as count(op, a) and primitives(), then finds nothing.
    ++m_counts[op];
    if (keep)
        m_calls.push_back(Call{op, a, b, {f0, f1, f2, f3}, std::move(name)});
}

// Forgets calls, counts and texts only. Loaded matrices, buffers, queued errors and the next free
// name stay, so names handed out before remain valid and are not given out twice.
void GlRecorder::clear()
{
    m_calls.clear();
    m_counts.fill(0);
    m_texts.clear();
}

int GlRecorder::count(Op op, unsigned a) const
{
    return int(std::count_if(m_calls.begin(), m_calls.end(),
                             [&](const Call& c) { return c.op == op && c.a == a; }));
}

// Replays the kept calls in order. Normal, texture coordinate and colour persist from block to
// block as in OpenGL: one normal followed by three vertices gives three equal entries in normals,
// so the four vectors of a primitive have the same length.
std::vector<GlRecorder::Primitive> GlRecorder::primitives() const
{
    std::vector<Primitive> out;
    // These are OpenGL's own initial values: normal along +z, white, counter-clockwise front faces
    // and identity matrices. The replay starts from them each time and not from what matrix()
    // answers.
    Point3d<float> n(0, 0, 1);
    std::array<float, 2> st{0, 0};
    std::array<float, 4> rgba{1, 1, 1, 1};
    GLenum winding = GL_CCW;
    bool open = false;
    std::array<double, 16> modelview{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, projection = modelview,
                           texture = modelview;
    for (const Call& c : m_calls) {
        switch (c.op) {
        case Begin:
            out.push_back(Primitive{});
            out.back().mode = c.a;
            // Winding and matrices are copied at the begin, so a later change affects the next
            // primitive and not this one.
            out.back().frontFace = winding;
            out.back().modelview = modelview;
            out.back().projection = projection;
            out.back().texture = texture;
            open = true;
            break;
        case End:
            open = false;
            break;
        case Normal:
            n = Point3d<float>(c.f[0], c.f[1], c.f[2]);
            break;
        case TexCoord:
            st = {c.f[0], c.f[1]};
            break;
        case Color:
            rgba = c.f;
            break;
        case FrontFace:
            winding = c.a;
            break;
        // A mode other than projection or texture is taken as the modelview, the same choice that
        // matrix() and loadMatrix() make.
        case LoadMatrix:
            (c.a == GL_PROJECTION ? projection : c.a == GL_TEXTURE ? texture : modelview) = c.m;
            break;
        case Vertex:
            // A vertex outside begin and end belongs to no primitive and is dropped; the test also
            // keeps out.back() from being used on an empty list.
            if (open) {
                Primitive& p = out.back();
                p.vertices.emplace_back(c.f[0], c.f[1], c.f[2]);
                p.normals.push_back(n);
                p.texCoords.push_back(st);
                p.colours.push_back(rgba);
            }
            break;
        default:
            break;
        }
    }
    return out;
}

std::array<double, 16> GlRecorder::matrix(GLenum mode) const
{
    return mode == GL_PROJECTION ? m_projection : mode == GL_TEXTURE ? m_texture : m_modelview;
}

void GlRecorder::makeCurrent() { add(MakeCurrent); }
// Answers true so that the caller goes on to draw its frame; the image flag is kept as 1 or 0 in
// the first value.
bool GlRecorder::beginFrame(int w, int h, bool image)
{
    add(BeginFrame, unsigned(w), unsigned(h), image ? 1.0f : 0.0f);
    return true;
}
void GlRecorder::present() { add(Present); }
QImage GlRecorder::frameImage()
{
    add(FrameImage);
    return QImage();
}
void GlRecorder::endFrame() { add(EndFrame); }
void GlRecorder::showFront() { add(ShowFront); }
// Only the number of texts goes into the call; the texts themselves are appended to one list
// across calls, even when keep is false.
void GlRecorder::drawTexts(const std::vector<GlText>& texts, int width, int height)
{
    add(DrawTexts, unsigned(texts.size()));
    m_texts.insert(m_texts.end(), texts.begin(), texts.end());
}
void GlRecorder::begin(GLenum mode) { add(Begin, mode); }
void GlRecorder::end() { add(End); }
void GlRecorder::vertex(float x, float y, float z) { add(Vertex, 0, 0, x, y, z); }
void GlRecorder::normal(float x, float y, float z) { add(Normal, 0, 0, x, y, z); }
void GlRecorder::texCoord(float s, float t) { add(TexCoord, 0, 0, s, t); }
void GlRecorder::color(float r, float g, float b, float a) { add(Color, 0, 0, r, g, b, a); }
// One draw raises several counters: a count of 3 with normals adds one DrawArrays, one Begin,
// three Normal, three Vertex and one End. Null normals or st are skipped, and the vertices then
// take the values current before the draw.
void GlRecorder::drawArrays(GLenum mode, int count, const float* xyz, const float* normals, const float* st)
{
    add(DrawArrays, mode, unsigned(count));
    begin(mode);
    for (int i = 0; i < count; ++i) {
        if (normals)
            normal(normals[3 * i], normals[3 * i + 1], normals[3 * i + 2]);
        if (st)
            texCoord(st[2 * i], st[2 * i + 1]);
        vertex(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]);
    }
    end();
}

GLuint GlRecorder::genBuffer()
{
    add(GenBuffer, m_nextName);
    // Indexing the map creates an empty entry, which is how bufferData later knows the name is
    // alive. Buffers, textures and programs share one counter, so a name is never used for two
    // kinds.
    m_buffers[m_nextName];
    return m_nextName++;
}

void GlRecorder::deleteBuffer(GLuint buffer)
{
    add(DeleteBuffer, buffer);
    m_buffers.erase(buffer);
}

void GlRecorder::bufferData(GLenum target, GLuint buffer, qsizetype bytes)
{
    add(BufferData, target, buffer, float(bytes));
    // Replaces the contents with zeros of the new size; an unknown or deleted name is recorded but
    // stores nothing.
    if (auto it = m_buffers.find(buffer); it != m_buffers.end())
        it->second = QByteArray(bytes, '\0');
}

void GlRecorder::bufferSubData(GLenum target, GLuint buffer, qsizetype offset, qsizetype bytes, const void* data)
{
    add(BufferSubData, target, buffer, float(offset), float(bytes));
    auto it = m_buffers.find(buffer);
    // A range that does not fit the buffer is recorded but not copied: 8 bytes at offset 12 need a
    // buffer of at least 20.
    if (it != m_buffers.end() && offset >= 0 && offset + bytes <= it->second.size())
        std::memcpy(it->second.data() + offset, data, size_t(bytes));
}

void GlRecorder::drawMesh(GLuint vertices, GLuint indices, qsizetype first, qsizetype count)
{
    add(DrawMesh, unsigned(first), unsigned(count));
    const auto v = m_buffers.find(vertices), i = m_buffers.find(indices);
    // With keep off the triangles are not unrolled, so a large mesh costs one counted call and
    // Begin and Vertex do not rise.
    if (!keep || v == m_buffers.end() || i == m_buffers.end())
        return;
    const auto* corners = reinterpret_cast<const MeshVertex*>(v->second.constData());
    const auto* index = reinterpret_cast<const quint32*>(i->second.constData());
    const qsizetype cornerCount = v->second.size() / qsizetype(sizeof(MeshVertex));
    begin(GL_TRIANGLES);
    // An index takes 4 bytes, so a 32 byte buffer holds 8: first 6 and count 3 reads indices 6 and
    // 7 and stops there.
    for (qsizetype k = first; k < first + count && k < i->second.size() / 4; ++k) {
        // An index past the last whole vertex would read beyond the stored bytes, so that corner
        // is left out.
        if (qsizetype(index[k]) >= cornerCount)
            continue;
        const MeshVertex& c = corners[index[k]];
        // Scales the stored normal back to unit range: 127 becomes 1.0 and -127 becomes -1.0.
        normal(c.nx / 127.0f, c.ny / 127.0f, c.nz / 127.0f);
        vertex(c.x, c.y, c.z);
    }
    end();
}

qsizetype GlRecorder::bufferBytes() const
{
    qsizetype n = 0;
    for (const auto& [name, bytes] : m_buffers)
        n += bytes.size();
    return n;
}

void GlRecorder::enable(GLenum cap) { add(Enable, cap); }
void GlRecorder::disable(GLenum cap) { add(Disable, cap); }
void GlRecorder::lineWidth(float width) { add(LineWidth, 0, 0, width); }
void GlRecorder::lineStipple(int factor, unsigned short pattern)
{
    add(LineStipple, unsigned(factor), pattern);
}
void GlRecorder::pointSize(float size) { add(PointSize, 0, 0, size); }
void GlRecorder::frontFace(GLenum mode) { add(FrontFace, mode); }
void GlRecorder::blendFunc(GLenum source, GLenum destination) { add(BlendFunc, source, destination); }
void GlRecorder::depthMask(bool write) { add(DepthMask, write); }
void GlRecorder::depthFunc(GLenum func) { add(DepthFunc, func); }
void GlRecorder::shadeModel(GLenum mode) { add(ShadeModel, mode); }
void GlRecorder::hint(GLenum target, GLenum mode) { add(Hint, target, mode); }
void GlRecorder::clearColor(float r, float g, float b, float a) { add(ClearColor, 0, 0, r, g, b, a); }
void GlRecorder::clearDepth(double depth) { add(ClearDepth, 0, 0, float(depth)); }
void GlRecorder::clear(GLbitfield mask) { add(Clear, mask); }
void GlRecorder::viewport(int x, int y, int w, int h)
{
    add(Viewport, 0, 0, float(x), float(y), float(w), float(h));
}
GLenum GlRecorder::getError()
{
    add(GetError);
    // Each call takes one queued error, oldest first, so a loop that reads until GL_NO_ERROR ends
    // once the queue is empty.
    if (errors.empty())
        return GL_NO_ERROR;
    const GLenum e = errors.front();
    errors.pop_front();
    return e;
}
void GlRecorder::finish() { add(Finish); }
void GlRecorder::material(GLenum face, GLenum pname, const float* v)
{
    // Shininess is a single number, so only v[0] may be read; the other properties are read as
    // four.
    if (pname == GL_SHININESS)
        add(Material, face, pname, v[0]);
    else
        add(Material, face, pname, v[0], v[1], v[2], v[3]);
}
void GlRecorder::light(GLenum light, GLenum pname, const float* v)
{
    add(Light, light, pname, v[0], v[1], v[2], v[3]);
}
void GlRecorder::lightModel(GLenum pname, const float* v)
{
    if (pname == GL_LIGHT_MODEL_AMBIENT)
        add(LightModel, pname, 0, v[0], v[1], v[2], v[3]);
    else
        add(LightModel, pname, 0, v[0]);
}
void GlRecorder::loadMatrix(GLenum mode, const double* m)
{
    add(LoadMatrix, mode);
    std::array<double, 16>& into =
        mode == GL_PROJECTION ? m_projection : mode == GL_TEXTURE ? m_texture : m_modelview;
    std::copy(m, m + 16, into.begin());
    // add() has just appended this call, so back() is it; with keep off there is none to fill and
    // only the current matrix changes.
    if (keep)
        m_calls.back().m = into;
}
GLuint GlRecorder::genTexture()
{
    add(GenTexture, m_nextName);
    return m_nextName++;
}
void GlRecorder::bindTexture(GLuint texture) { add(BindTexture, texture); }
void GlRecorder::deleteTexture(GLuint texture) { add(DeleteTexture, texture); }
void GlRecorder::texImage(int w, int h, const void*) { add(TexImage, unsigned(w), unsigned(h)); }
void GlRecorder::activeTexture(GLenum unit) { add(ActiveTexture, unit); }
GLuint GlRecorder::loadProgram(const char*, const char*)
{
    // A failed compile answers 0 and uses up no name.
    const GLuint p = compiles ? m_nextName++ : 0;
    add(LoadProgram, p);
    return p;
}
void GlRecorder::useProgram(GLuint program) { add(UseProgram, program); }
void GlRecorder::deleteProgram(GLuint program) { add(DeleteProgram, program); }
void GlRecorder::uniform(GLuint program, const char* name, float value)
{
    // The second argument tells the overloads apart in the record: 0 for a float value, 1 for an
    // int.
    add(Uniform, program, 0, value, 0, 0, 0, name);
}
void GlRecorder::uniform(GLuint program, const char* name, int value)
{
    add(Uniform, program, 1, float(value), 0, 0, 0, name);
}
