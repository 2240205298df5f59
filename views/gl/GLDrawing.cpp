/*
 * Keeps OpenGL's state, matrices, labels and pick records in software and sends changes on through
 * a GlApi. The setters compare with the tracked values and skip calls that would change nothing,
 * which holds only while OpenGL state changes through here or is reported, as forgetBoundTexture
 * does for bindings. Matrix changes close an open batch first, since OpenGL refuses them between
 * begin and end. Labels and pick shapes are collected while a scene is drawn: recordDrawingMatrix
 * has to run before drawLabel, and pick later casts a ray through the recorded picking matrix and
 * tests each shape against it. Textures carry the serial of their context, so that one from an
 * earlier context is uploaded again when used.
 */
#include "views/gl/GLDrawing.h"

#include "foundation/runtime/Util.h"
#include "views/gl/Shader.h"

#include <QFile>
#include <QFontMetrics>
#include <QPixmap>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// One palette colour in its three uses: draw is the plain drawing colour, ambient and diffuse are
// the material for lit surfaces, and qt is what qcolor returns.
struct PaletteEntry
{
    float draw[3];
    float ambient[3];
    float diffuse[3];
    Qt::GlobalColor qt;
};

// Indexed by the Color enum, so the rows must keep its order; setColor and qcolor both test
// against the size of 12. Several rows share Qt::black, so a qcolor result can't be turned back
// into a palette index.
const PaletteEntry palette[12] = {
    {{1.0f, 1.0f, 1.0f}, {0.2f, 0.2f, 0.2f}, {0.8f, 0.8f, 0.8f}, Qt::white},
    {{0.8f, 0.2f, 0.0f}, {0.2f, 0.1f, 0.0f}, {0.8f, 0.1f, 0.0f}, Qt::red},
    {{0.0f, 0.8f, 0.2f}, {0.0f, 0.2f, 0.1f}, {0.0f, 0.8f, 0.1f}, Qt::green},
    {{0.2f, 0.0f, 0.8f}, {0.1f, 0.0f, 0.2f}, {0.1f, 0.0f, 0.8f}, Qt::blue},
    {{0.8f, 0.0f, 0.8f}, {0.2f, 0.0f, 0.2f}, {0.8f, 0.0f, 0.8f}, Qt::black},
    {{0.8f, 0.8f, 0.0f}, {0.2f, 0.2f, 0.0f}, {0.8f, 0.8f, 0.0f}, Qt::yellow},
    {{0.6f, 0.4f, 0.2f}, {0.15f, 0.1f, 0.05f}, {0.6f, 0.4f, 0.2f}, Qt::black},
    {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, Qt::black},
    {{0.75f, 0.75f, 0.75f}, {0.2f, 0.2f, 0.2f}, {0.8f, 0.8f, 0.8f}, Qt::gray},
    {{0.3f, 0.3f, 0.3f}, {0.05f, 0.05f, 0.05f}, {0.08f, 0.08f, 0.08f}, Qt::black},
    {{0.0f, 0.3f, 0.0f}, {0.0f, 0.2f, 0.1f}, {0.0f, 0.8f, 0.1f}, Qt::black},
    {{0.4f, 0.8f, 1.0f}, {0.1f, 0.3f, 0.4f}, {0.3f, 0.6f, 0.8f}, Qt::cyan},
};

// Halves away from zero.
int roundHalfAway(double v)
{
    // 2.5 gives floor(3.0) = 3 and -2.5 gives ceil(-3.0) = -3, where a plain cast would cut both
    // toward zero.
    return int(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5));
}

} // namespace

// The stack starts with one matrix and must never become empty, because modelview() and each
// upload read its top. The GlApi may still be null here; setGl can supply it before the first
// drawing call.
GLDrawing::GLDrawing(GlApi* gl) : m_gl(gl)
{
    m_drawMatrix = m_pickMatrix = m_projection = glm4::identity();
    m_stack.push_back(glm4::identity());
}

// Defined here because the unique_ptr member needs the complete Shader type to destroy it, and the
// header only declares that class.
GLDrawing::~GLDrawing() = default;

// ---- tracked state ----

void GLDrawing::initState(bool whiteBackground)
{
    // A batch left open would make OpenGL reject the state calls below.
    endDraw();
    GlApi& g = *m_gl;
    g.shadeModel(GL_SMOOTH);
    const float c = whiteBackground ? 1.0f : 0.0f;
    g.clearColor(c, c, c, 1.0f);
    g.clearDepth(1.0);
    g.enable(GL_DEPTH_TEST);
    g.depthFunc(GL_LEQUAL);
    g.hint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    g.color(1, 1, 1, 1);
    // OpenGL's default material reflectances are White's.
    m_currentColor = White;
    g.disable(GL_TEXTURE_2D);
    g.disable(GL_LIGHTING);
    g.bindTexture(0);
    // These fields must match the calls just made, or the next setLighting or setTexturing would
    // wrongly skip its call.
    m_texturingOn = m_lightingOn = false;
    m_boundTexture = nullptr;
    // -1 is no line type and 0 no width in use, so neither setter below can return early and both
    // really reach OpenGL.
    m_lineType = -1;
    setLineType(Solid);
    m_lineWidth = 0;
    setLineWidth(1.0f);
}

void GLDrawing::setColor(int color)
{
    // Returning before endDraw lets a run of primitives in one colour stay in a single batch; only
    // a real change closes it.
    if (color == m_currentColor)
        return;
    endDraw();
    m_currentColor = color;
    if (color >= 0 && color < 12) {
        const PaletteEntry& e = palette[color];
        const float ambient[4] = {e.ambient[0], e.ambient[1], e.ambient[2], 1.0f};
        const float diffuse[4] = {e.diffuse[0], e.diffuse[1], e.diffuse[2], 1.0f};
        m_gl->color(e.draw[0], e.draw[1], e.draw[2], 1.0f);
        m_gl->material(GL_FRONT, GL_AMBIENT, ambient);
        m_gl->material(GL_FRONT, GL_DIFFUSE, diffuse);
    } else {
        // Black materials; the drawing colour stays.
        const float black[4] = {0, 0, 0, 1};
        m_gl->material(GL_FRONT, GL_AMBIENT, black);
        m_gl->material(GL_FRONT, GL_DIFFUSE, black);
    }
}

QColor GLDrawing::qcolor(int color)
{
    return color >= 0 && color < 12 ? QColor(palette[color].qt) : QColor(Qt::black);
}

void GLDrawing::setRgba(const QColor& colour)
{
    // There is no comparison with the previous colour, so each call closes the batch, even for the
    // same colour twice. The materials are not set here.
    endDraw();
    m_currentColor = -1;
    m_gl->color(float(colour.redF()), float(colour.greenF()), float(colour.blueF()), float(colour.alphaF()));
}

// Does not close a batch itself, though OpenGL allows none of these calls inside one, so the
// caller must have ended it. Smoothing and stippling are switched so that only one of them is on.
void GLDrawing::setLineType(int type)
{
    if (type == m_lineType)
        return;
    m_lineType = type;
    if (type == Solid) {
        m_gl->disable(GL_LINE_STIPPLE);
        m_gl->enable(GL_LINE_SMOOTH);
        return;
    }
    // The bits of 0xAAAA alternate and the factor stretches each bit, so Dotted is 2 pixels on and
    // 2 off and WideDotted is 4 and 4. An unknown type is drawn as Dotted.
    int factor = 2;
    unsigned short pattern = 0xAAAA;
    if (type == WideDotted)
        factor = 4;
    else if (type == DashDot) {
        // 0xF5F5 repeats every 8 pixels: 5 on, 1 off, 1 on, 1 off.
        factor = 1;
        pattern = 0xF5F5;
    }
    m_gl->disable(GL_LINE_SMOOTH);
    m_gl->lineStipple(factor, pattern);
    m_gl->enable(GL_LINE_STIPPLE);
}

void GLDrawing::setLineWidth(float width)
{
    if (width == m_lineWidth)
        return;
    m_gl->lineWidth(width);
    m_lineWidth = width;
}

void GLDrawing::endDraw()
{
    if (m_batch != NoBatch) {
        m_gl->end();
        // The error can only be asked for after end(), as glGetError is itself not allowed inside
        // a batch.
        const GLenum e = m_gl->getError();
        if (e != GL_NO_ERROR)
            std::fprintf(dfp, "GL ERROR: %d line %d\n", int(e), 1530);
        // Needs the end() above, since stippling can't be switched inside a batch. Each batch with
        // another line type therefore has to set it again.
        if (m_lineType != Solid)
            setLineType(Solid);
        m_batch = NoBatch;
    }
    // Runs even when no batch was open, so after endDraw texturing is off in either case.
    setTexturing(false);
}

// Only binds; switching texturing on is a separate call. Null binds name 0.
bool GLDrawing::setTexture(Texture* texture)
{
    if (texture && texture->context != m_contextSerial) {
        // Uploaded into a context that is gone: binding its old name here
        // would bind an empty texture, and the faces would show the plain
        // white material. The picture is kept, so it goes up again.
        upload(texture);
        return true;
    }
    if (texture != m_boundTexture) {
        m_gl->bindTexture(texture ? texture->name : 0);
        m_boundTexture = texture;
    }
    return true;
}

// Like setTexturing, this leaves an open batch alone, so the batch has to be closed before the
// state really changes.
void GLDrawing::setLighting(bool on)
{
    if (on == m_lightingOn)
        return;
    if (on)
        m_gl->enable(GL_LIGHTING);
    else
        m_gl->disable(GL_LIGHTING);
    m_lightingOn = on;
}

void GLDrawing::setTexturing(bool on)
{
    if (on == m_texturingOn)
        return;
    if (on)
        m_gl->enable(GL_TEXTURE_2D);
    else
        m_gl->disable(GL_TEXTURE_2D);
    m_texturingOn = on;
}

void GLDrawing::setSurfaceProperties(int finish)
{
    // A value out of range is ignored and the previous finish stays.
    if (finish >= Flat && finish <= HighGloss)
        m_finish = Finish(finish);
}

// ---- matrices ----

void GLDrawing::uploadModelview()
{
    // No matrix changes inside a batch.
    if (m_batch != NoBatch)
        endDraw();
    // The whole top matrix is loaded each time, so OpenGL's own matrix stack plays no part.
    m_gl->loadMatrix(GL_MODELVIEW, m_stack.back().data());
}

void GLDrawing::loadIdentity()
{
    m_stack.back() = glm4::identity();
    uploadModelview();
}

void GLDrawing::loadMatrix(const GlMat& m)
{
    m_stack.back() = m;
    uploadModelview();
}

void GLDrawing::multMatrix(const GlMat& m)
{
    // The new matrix is the right-hand factor, as with glMultMatrix, so the transform given last
    // acts on a point first. translate, scale and rotate all come through here.
    m_stack.back() = glm4::multiply(m_stack.back(), m);
    uploadModelview();
}

void GLDrawing::translate(double x, double y, double z)
{
    multMatrix(glm4::translation(x, y, z));
}

void GLDrawing::scale(double x, double y, double z)
{
    multMatrix(glm4::scaling(x, y, z));
}

void GLDrawing::rotate(double degrees, double x, double y, double z)
{
    multMatrix(glm4::rotation(degrees, x, y, z));
}

void GLDrawing::pushMatrix()
{
    // The copy equals the matrix OpenGL already has, so nothing is uploaded and an open batch may
    // go on.
    m_stack.push_back(m_stack.back());
}

void GLDrawing::popMatrix()
{
    // The last matrix is kept, so one pop too many reloads it instead of emptying the stack.
    if (m_stack.size() > 1)
        m_stack.pop_back();
    uploadModelview();
}

void GLDrawing::setProjection(const GlMat& p)
{
    if (m_batch != NoBatch)
        endDraw();
    m_projection = p;
    m_gl->loadMatrix(GL_PROJECTION, p.data());
}

// Only records the size for project, pick and drawLabels; it makes no OpenGL call.
void GLDrawing::setViewport(int w, int h)
{
    m_viewport[0] = 0;
    m_viewport[1] = 0;
    m_viewport[2] = w;
    m_viewport[3] = h;
}

void GLDrawing::recordDrawingMatrix(bool picking)
{
    // Without picking the earlier pick matrix stays, so pick rays and labels can then use
    // different matrices.
    m_drawMatrix = m_stack.back();
    if (picking)
        m_pickMatrix = m_stack.back();
}

bool GLDrawing::project(double x, double y, double z, double* wx, double* wy, double* wz) const
{
    return glm4::project(x, y, z, m_drawMatrix.data(), m_projection.data(), m_viewport, wx, wy, wz);
}

// ---- labels ----

void GLDrawing::drawLabel(const QFont& font, const QColor& colour, const QString& text, double x, double y, double z,
                          int pickId, void* data)
{
    // The anchor is projected now, with the matrix last recorded, so later matrix changes do not
    // move the label.
    double wx = 0, wy = 0, wz = 0;
    project(x, y, z, &wx, &wy, &wz);
    const QRect box = QFontMetrics(font).boundingRect(text);
    Label l;
    l.font = font;
    l.color = colour;
    l.text = text;
    l.x = roundHalfAway(wx);
    l.y = roundHalfAway(wy);
    // QRect's right() is the last column inside the box, hence the 1: left 1 and right 10 make a
    // width of 10. The same goes for the height.
    l.width = box.right() - box.left() + 1;
    l.height = box.bottom() - box.top() + 1;
    l.pickId = pickId;
    l.data = data;
    m_labels.push_back(l);
}

void GLDrawing::drawLabels()
{
    endDraw();
    // The toolkit draws the text at the window point itself: unprojecting
    // the point and projecting it back again would land on the same pixel.
    std::vector<GlText> texts;
    texts.reserve(m_labels.size());
    for (const Label& l : m_labels)
        texts.push_back(GlText{l.x, l.y, l.font, l.color, l.text});
    m_gl->drawTexts(texts, m_viewport[2], m_viewport[3]);
    // Drawing the text may have bound another texture, and the tracked pointer would then be
    // wrong.
    forgetBoundTexture();
    // The rectangle runs right and up from the anchor. It is registered only while picking is on,
    // because pickVRect does nothing otherwise. The labels stay in the list until clearLabels.
    for (const Label& l : m_labels)
        if (l.pickId != 0)
            pickVRect(l.x, l.y, l.x + l.width, l.y + l.height, l.pickId, l.data);
}

// ---- picking ----

int GLDrawing::pickNew(PickMode mode, int id, void* data)
{
    // Clearing a vector keeps its capacity, so this reserves once and not for each frame.
    if (m_picks.capacity() == 0)
        m_picks.reserve(100);
    PickRecord r;
    r.mode = mode;
    r.id = id;
    r.data = data;
    m_picks.push_back(r);
    // An index is returned because a reference would dangle once the vector grows. Unlike the pick
    // functions below, pickNew does not look at m_picking.
    return int(m_picks.size()) - 1;
}

namespace {
// Applies a column-major affine matrix, with the translation in m[12] to m[14]; the bottom row is
// ignored. With m[12] = 10 and otherwise identity, (1, 2, 3) becomes (11, 2, 3). A null matrix
// leaves the point as it is.
Point3d<float> transformed(const double* m, float x, float y, float z)
{
    if (!m)
        return Point3d<float>(x, y, z);
    return Point3d<float>(float(m[0] * x + m[4] * y + m[8] * z + m[12]),
                          float(m[1] * x + m[5] * y + m[9] * z + m[13]),
                          float(m[2] * x + m[6] * y + m[10] * z + m[14]));
}
} // namespace

int GLDrawing::pickSphere(float radius, float x, float y, float z, int id, void* data, const double* matrix)
{
    if (!m_picking)
        return -1;
    const int i = pickNew(Sphere, id, data);
    const Point3d<float> c = transformed(matrix, x, y, z);
    PickRecord& r = m_picks[size_t(i)];
    r.g[0] = c.x;
    r.g[1] = c.y;
    r.g[2] = c.z;
    // Kept squared so that pick can compare without a square root: 3 is stored as 9. The matrix
    // moves the centre but does not scale the radius.
    r.radius2 = radius * radius;
    return i;
}

int GLDrawing::pickLine(float radius, float x0, float y0, float z0, float x1, float y1, float z1, int id,
                        void* data, const double* matrix)
{
    if (!m_picking)
        return -1;
    const int i = pickNew(Line, id, data);
    const Point3d<float> a = transformed(matrix, x0, y0, z0), b = transformed(matrix, x1, y1, z1);
    PickRecord& r = m_picks[size_t(i)];
    r.g[0] = a.x;
    r.g[1] = a.y;
    r.g[2] = a.z;
    r.g[3] = b.x;
    r.g[4] = b.y;
    r.g[5] = b.z;
    r.radius2 = radius * radius;
    return i;
}

int GLDrawing::pickPlane(const double* m, int id, void* data)
{
    if (!m_picking)
        return -1;
    // Declared outside the test because m may point into it until the function ends.
    const GlMat one = glm4::identity();
    if (!m)
        m = one.data();
    const int i = pickNew(Plane, id, data);
    PickRecord& r = m_picks[size_t(i)];
    // Columns: X, Y (the object axes), T (the translation).
    const Point3d<double> X(m[0], m[1], m[2]), Y(m[4], m[5], m[6]), T(m[12], m[13], m[14]);
    // Through the images of (-1, 1, 0), (1, 1, 0) and (1, -1, 0).
    r.plane = Plane3d(T - X + Y, T + X + Y, T + X - Y);
    // Keeps both axes and the origin, with which pick turns a hit back into coordinates on the
    // plane.
    for (int k = 0; k < 3; ++k) {
        r.planeMap[k] = float(m[k]);
        r.planeMap[4 + k] = float(m[4 + k]);
        r.planeOrigin[k] = float(m[12 + k]);
    }
    return i;
}

int GLDrawing::pickVRect(int x0, int y0, int x1, int y1, int id, void* data)
{
    if (!m_picking)
        return -1;
    const int i = pickNew(ScreenRect, id, data);
    PickRecord& r = m_picks[size_t(i)];
    // The corners may come in any order; pick relies on the minimum being stored first.
    r.g[0] = float(std::min(x0, x1));
    r.g[1] = float(std::min(y0, y1));
    r.g[2] = float(std::max(x0, x1));
    r.g[3] = float(std::max(y0, y1));
    return i;
}

void GLDrawing::pickHit(int index, double depth, const Point3d<float>& point)
{
    if (m_hits.capacity() == 0)
        m_hits.reserve(100);
    // The index refers to m_picks, so a hit loses its meaning after pickClear.
    m_hits.push_back(Hit{index, depth, point});
}

int GLDrawing::hitCompare(const void* a, const void* b)
{
    return static_cast<const Hit*>(a)->depth > static_cast<const Hit*>(b)->depth ? 1 : -1;
}

// The ray runs from the near to the far plane under the pixel. Sphere, line and plane hits use the
// squared distance from its near end as depth, so that they sort against each other.
int GLDrawing::pick(int x, int y)
{
    m_hits.clear();
    // Widget y runs down and window y up: with a height of 600, y = 0 becomes 599.
    const int yw = m_viewport[3] - 1 - y;
    Point3d<double> nearP, farP;
    glm4::unproject(x, yw, 0, m_pickMatrix.data(), m_projection.data(), m_viewport, &nearP.x, &nearP.y, &nearP.z);
    glm4::unproject(x, yw, 1, m_pickMatrix.data(), m_projection.data(), m_viewport, &farP.x, &farP.y, &farP.z);
    const Vector3d<double> ray(nearP, farP);
    auto toFloat = [](const Point3d<double>& p) { return Point3d<float>(float(p.x), float(p.y), float(p.z)); };
    for (size_t i = 0; i < m_picks.size(); ++i) {
        const PickRecord& r = m_picks[i];
        switch (r.mode) {
        case Sphere: {
            const Point3d<double> c(r.g[0], r.g[1], r.g[2]);
            // The test uses the point of the ray nearest the centre. It is strict, so a radius of
            // 0 never hits.
            const Point3d<double> q = closestPoint(ray, c);
            if (sqrDistance(q, c) < r.radius2)
                pickHit(int(i), sqrDistance(nearP, q), toFloat(q));
            break;
        }
        case Line: {
            const Vector3d<double> seg(r.g[0], r.g[1], r.g[2], r.g[3], r.g[4], r.g[5]);
            const Vector3d<double> span = shortestSpan(ray, seg);
            if (sqrMagnitude(span) < r.radius2)
                pickHit(int(i), sqrDistance(nearP, span.start), toFloat(span.start));
            break;
        }
        case Plane: {
            Point3d<double> at;
            // The plane has no edges: wherever the ray meets it counts as a hit, and the reported
            // point tells where.
            if (!planeIntersect(ray, r.plane, &at))
                break;
            const Point3d<double> d = at - Point3d<double>(r.planeOrigin[0], r.planeOrigin[1], r.planeOrigin[2]);
            // For perpendicular unit axes these products are the coordinates on the plane: with
            // origin (10, 0, 0) and X axis (1, 0, 0), a hit at (13, 0, 0) gives px = 3.
            const double px = r.planeMap[0] * d.x + r.planeMap[1] * d.y + r.planeMap[2] * d.z;
            const double py = r.planeMap[4] * d.x + r.planeMap[5] * d.y + r.planeMap[6] * d.z;
            pickHit(int(i), sqrDistance(nearP, at), Point3d<float>(float(px), float(py), 0));
            break;
        }
        case ScreenRect:
            // Both edges count as inside. The depth of 0 puts these hits before any with a
            // positive depth, and the point is the offset from the lower left corner.
            if (r.g[0] <= x && x <= r.g[2] && r.g[1] <= yw && yw <= r.g[3])
                pickHit(int(i), 0, Point3d<float>(float(x - r.g[0]), float(yw - r.g[1]), 0));
            break;
        }
    }
    // qsort moves hits as raw bytes, so any member added to Hit must be trivially copyable.
    if (m_hits.size() >= 2)
        std::qsort(m_hits.data(), m_hits.size(), sizeof(Hit), hitCompare);
    return int(m_hits.size());
}

// ---- textures and shaders ----

GLDrawing::Texture* GLDrawing::loadTexture(const QImage& image)
{
    // The context must be current and the batch closed before upload makes its texture calls.
    makeContextCurrent();
    endDraw();
    auto* t = new Texture;
    // OpenGL's byte order: RGBA bytes, bottom row first.
    t->image = image.convertToFormat(QImage::Format_RGBA8888).mirrored();
    upload(t);
    return t;
}

void GLDrawing::upload(Texture* t)
{
    static quint64 uploads = 0;
    // The counter is shared by all drawings and starts at 1, so a serial of 0 means never
    // uploaded.
    t->serial = ++uploads;
    t->context = m_contextSerial;
    // The old name is not deleted, as setTexture comes here only when it belongs to another
    // context.
    t->name = m_gl->genTexture();
    m_gl->bindTexture(t->name);
    m_boundTexture = t;
    // With four bytes per pixel the image rows have no padding, so the bits can be passed on as
    // one block.
    m_gl->texImage(t->image.width(), t->image.height(), t->image.constBits());
}

void GLDrawing::forgetBoundTexture()
{
    m_boundTexture = nullptr;
    // Binding 0 keeps the null pointer true: a following setTexture(nullptr) makes no call and
    // needs none.
    m_gl->bindTexture(0);
}

void GLDrawing::releaseTexture(Texture* texture)
{
    if (!texture || texture->context != m_contextSerial)
        return;
    // Otherwise a new Texture at the same address could be taken for the one already bound.
    if (m_boundTexture == texture)
        m_boundTexture = nullptr;
    m_gl->deleteTexture(texture->name);
    texture->name = 0;
}

GLDrawing::Texture* GLDrawing::loadTexture(const QPixmap& pixmap)
{
    return loadTexture(pixmap.toImage());
}

GLDrawing::Texture* GLDrawing::loadTexture(const char* name)
{
    if (!name || !*name)
        return nullptr;
    const QString n = QString::fromUtf8(name);
    // A bare name is tried under ":/images/" first and then directly under ":/". A file that
    // exists but can't be decoded lets the search go on.
    for (const QString& path : {n.startsWith(QLatin1String(":/")) ? n : QStringLiteral(":/images/") + n,
                                QStringLiteral(":/") + n}) {
        if (!QFile::exists(path))
            continue;
        const QImage image(path);
        if (!image.isNull())
            return loadTexture(image);
    }
    return nullptr;
}

void GLDrawing::configureLaminateShader(const QString& first, const QString& second, double depth1,
                                        double depth2)
{
    // The old shader goes before the new one is built, and the call also makes the context current
    // for the constructor.
    disableShader();
    m_shader = std::make_unique<LaminateShader>(*m_gl, first, second, float(depth1), float(depth2));
}

void GLDrawing::configureRotaryLaminateShader(const QString& first, const QString& second, double radius,
                                              double depth1, double depth2)
{
    disableShader();
    m_shader =
        std::make_unique<RotaryLaminateShader>(*m_gl, first, second, float(radius), float(depth1), float(depth2));
}

void GLDrawing::configureLithopaneShader(double thickness)
{
    disableShader();
    m_shader = std::make_unique<LithopaneShader>(*m_gl, float(thickness), 1.0f, 0.4f);
}

void GLDrawing::disableShader()
{
    // Counted even when no shader is installed, so that each configure call changes the serial
    // too.
    ++m_shaderSerial;
    makeContextCurrent();
    if (!m_shader)
        return;
    // Runs while the context is current and the object still exists.
    m_shader->tearDown();
    m_shader.reset();
}
