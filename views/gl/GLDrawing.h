#pragma once
// The drawing half of every OpenGL view, apart from the widget: the OpenGL
// state it tracks, its matrices (kept here in software), the overlay
// primitives, height-map surfaces, labels, software picking, textures and
// the installed shader. Everything reaches OpenGL through a GlApi, so that
// a recorder can stand in for it. GLWin adds the widget, the camera and the
// paint cycle.
//
// Object units are pixels at zoom 1, x right, y up, z toward the viewer.
// Normals handed to OpenGL are premultiplied by the zoom scale, because the
// modelview scales by it and normalisation is off.
#include "foundation/math/Dim.h"
#include "foundation/math/Plane.h"
#include "foundation/math/Point3d.h"
#include "views/gl/GlApi.h"
#include "views/gl/GlMatrix.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <memory>
#include <vector>

class QPixmap;
class Shader;

class GLDrawing
{
public:
    // The palette; its drawing colours and materials are in GLDrawing.cpp.
    enum Color {
        White = 0, Red, Green, Blue, Magenta, Yellow, Brown, Black, Grey, DarkGrey, DarkGreen, LightBlue
    };
    enum LineType { Solid = 0, Dotted = 1, WideDotted = 2, DashDot = 3 };
    enum Finish { Flat = 0, SemiGloss = 1, HighGloss = 2 };
    enum PickMode { Sphere = 0, Line = 1, Plane = 2, ScreenRect = 3 };
    // Kinds of the open primitive batch.
    enum Batch { NoBatch = 0, LinesBatch = 1, TexturedQuadsBatch = 3, FlatQuadsBatch = 4, TiltQuadsBatch = 5 };

    // An OpenGL texture and the image it was made from (OpenGL byte order).
    // Owned by whoever loaded it; deleting it leaves the OpenGL texture.
    struct Texture
    {
        GLuint name = 0;
        QImage image;
        // Tells one upload from another (an address can come back).
        quint64 serial = 0;
        // The OpenGL context the name belongs to (see m_contextSerial).
        quint64 context = 0;
    };

    struct Label
    {
        QFont font;
        QColor color;
        QString text;
        int x = 0; // window coordinates of the anchor, y up
        int y = 0;
        int width = 0;
        int height = 0;
        int pickId = 0; // 0: not pickable
        void* data = nullptr;
    };

    struct PickRecord
    {
        PickMode mode = Sphere;
        int id = 0;
        void* data = nullptr;
        Plane3d plane;
        // Sphere: centre; line: both ends; screen rectangle: x min, y min,
        // x max, y max (window coordinates).
        float g[6] = {};
        float radius2 = 0;
        // Plane: x = m[0..2] . (P - T), y = m[4..6] . (P - T), T = m[3], m[7], …
        float planeMap[8] = {};
        float planeOrigin[3] = {};
    };

    struct Hit
    {
        int index = 0;
        double depth = 0;
        Point3d<float> point;
    };

    explicit GLDrawing(GlApi* gl = nullptr);
    virtual ~GLDrawing();
    GLDrawing(const GLDrawing&) = delete;
    GLDrawing& operator=(const GLDrawing&) = delete;

    GlApi& gl() const { return *m_gl; }
    void setGl(GlApi* gl) { m_gl = gl; }

    // ---- tracked state ----
    // The state after a context was made: colour white, lighting, texturing
    // and binding off, solid lines of width 1; clear colour black or white.
    void initState(bool whiteBackground);
    void setColor(int color);
    static QColor qcolor(int color);
    int currentColor() const { return m_currentColor; }
    // Any colour (alpha blends): the drawing colour only; the palette entry
    // is forgotten, so that the next setColor reaches OpenGL.
    void setRgba(const QColor& colour);
    void setLineType(int type);
    void setLineWidth(float width);
    int lineType() const { return m_lineType; }
    float lineWidth() const { return m_lineWidth; }
    // Closes an open batch (logging an OpenGL error found then), resets a
    // non-solid line type, switches texturing off.
    void endDraw();
    bool setTexture(Texture* texture);
    void setLighting(bool on);
    void setTexturing(bool on);
    bool lightingOn() const { return m_lightingOn; }
    bool texturingOn() const { return m_texturingOn; }
    Texture* boundTexture() const { return m_boundTexture; }
    // Something outside this drawing bound a texture of its own (a frame
    // buffer made for a new size, the toolkit's painter): the next
    // setTexture binds again whatever it was given.
    void forgetBoundTexture();
    int batch() const { return m_batch; }
    void enableTexture(bool on) { m_useTexture = on; }
    bool textureEnabled() const { return m_useTexture; }
    void setSurfaceProperties(int finish);
    Finish finish() const { return m_finish; }
    // The zoom scale normals are multiplied by (the view's, read at each
    // paint).
    float zoomScale() const { return m_zoomScale; }
    void setZoomScale(float s) { m_zoomScale = s; }

    // ---- matrices (software; OpenGL gets each change) ----
    const GlMat& modelview() const { return m_stack.back(); }
    void loadIdentity();
    void loadMatrix(const GlMat& m);
    void multMatrix(const GlMat& m);
    void translate(double x, double y, double z);
    void scale(double x, double y, double z);
    void rotate(double degrees, double x, double y, double z);
    void pushMatrix();
    void popMatrix();
    void setProjection(const GlMat& p);
    const double* projection() const { return m_projection.data(); }
    // The viewport as OpenGL reports it (x, y, width, height).
    const int* viewport() const { return m_viewport; }
    void setViewport(int w, int h);
    // The modelview that labels, spheres and culling project with, and the
    // one pick rays are cast with.
    const double* drawingMatrix() const { return m_drawMatrix.data(); }
    const double* pickingMatrix() const { return m_pickMatrix.data(); }
    // Records the current modelview as the drawing (and picking) matrix.
    void recordDrawingMatrix(bool picking = true);
    // Object point to window coordinates with the drawing matrix.
    bool project(double x, double y, double z, double* wx, double* wy, double* wz) const;

    // ---- labels ----
    void drawLabel(const QFont& font, const QColor& colour, const QString& text, double x, double y, double z,
                   int pickId, void* data);
    const std::vector<Label>& labels() const { return m_labels; }
    void clearLabels() { m_labels.clear(); }
    // Draws the labels over the scene and registers the pickable ones.
    void drawLabels();

    // ---- picking ----
    void setPicking(bool on) { m_picking = on; }
    bool picking() const { return m_picking; }
    void pickClear() { m_picks.clear(); }
    int pickNew(PickMode mode, int id, void* data);
    int pickSphere(float radius, float x, float y, float z, int id, void* data, const double* matrix);
    int pickLine(float radius, float x0, float y0, float z0, float x1, float y1, float z1, int id, void* data,
                 const double* matrix);
    int pickPlane(const double* matrix, int id, void* data);
    int pickVRect(int x0, int y0, int x1, int y1, int id, void* data);
    // Hits at a widget pixel (y down), nearest first in hits().
    int pick(int x, int y);
    void pickHit(int index, double depth, const Point3d<float>& point);
    static int hitCompare(const void* a, const void* b);
    const std::vector<PickRecord>& picks() const { return m_picks; }
    const std::vector<Hit>& hits() const { return m_hits; }

    // ---- overlay primitives ----
    void drawLine(float width, int x0, int y0, int z0, int x1, int y1, int z1, int type);
    void drawEllipse(float width, int cx, int cy, int z, int rx, int ry, int type);
    void drawArc(Dim startX, Dim startY, Dim centreX, Dim centreY, int endX, int endY, int z, float width,
                 int type);
    void drawAngle(float& labelX, float& labelY, float width, float cx, float cy, float z, float radius,
                   Point3d<float>& first, Point3d<float>& second, int type, bool smaller);
    void drawQuad(float x, float y, float z, float w, float h, Texture* texture, float s0, float t0, float ds,
                  float dt);
    void drawQuadFlat(float x, float y, float z, float w, float h, const float* colour);
    void drawTiltQuad(float cx, float cy, float cz, float w, float h, float tiltX, float tiltY);
    void drawSphere(float radius, float x, float y, float z);
    int drawHandle(float size, float x, float y, float z, int angle, int pickId, void* data,
                   const double* matrix);
    void drawTrident();
    void drawCurve(int cx, int cy, int radius, double from, double to, float width, int type);
    // A line strip of its own (curves and outlines hand theirs here).
    void drawPolyline(const Point3d<float>* points, int count, float width, int type);
    // Round dots of a size in pixels.
    void drawPoints(const Point3d<float>* points, int count, float size);
    // A filled area of closed outlines by the odd-even rule, unlit, in the
    // drawing colour.
    void drawPolygon(const std::vector<std::vector<Point3d<double>>>& outlines);
    // An image over (x, y)-(x + w, y + h) at depth z, its top row along
    // y + h, unlit and in its own colours.
    void drawImage(float x, float y, float z, float w, float h, Texture* texture);
    // GLU's quadrics, drawn here: an open cylinder or cone along +z and a
    // disc in the plane z = 0 facing +z, with smooth normals facing out.
    void drawCylinder(double baseRadius, double topRadius, double height, int slices, int stacks,
                      bool textureCoords = false);
    void drawDisk(double innerRadius, double outerRadius, int slices, int loops, bool textureCoords = false);

    // ---- height-map surfaces ----
    bool drawSurface(const void* data, int width, int height, int elementSize, float zScale, short nullValue,
                     int stepX, int stepY, Texture* texture, bool cancellable, bool processEvents, bool cull);
    bool drawRadialSurface(const void* data, int width, int height, int elementSize, float zScale,
                           short nullValue, int stepX, int stepY, Texture* texture, bool cancellable,
                           bool processEvents, bool cull);
    void calcNormals(Point3d<float>* out, const short* before, const short* row, const short* after, int count,
                     int firstColumn, int endColumn, float zScale, int step, short nullValue) const;
    void calcRadialNormals(Point3d<float>* out, const short* before, const short* row, const short* after,
                           int count, int width, float zScale, int step, short nullValue) const;
    void drawRadialEnds(double radius, double width, double length);
    float cull(float xFrom, float xTo, float y, float* windowX, float* windowY) const;
    static void copyRow(short* destination, const void* source, int count, int elementSize, int row);
    // The visible part of a grid drawn with the drawing matrix (culling):
    // columns [first, end) and rows [first, end).
    void visibleRange(int width, int height, int& firstColumn, int& endColumn, int& firstRow,
                      int& endRow) const;

    // ---- textures and shaders ----
    Texture* loadTexture(const QImage& image);
    Texture* loadTexture(const QPixmap& pixmap);
    // An image of the program's resources (":/…" or a bare name looked up
    // under ":/images/"); null when there is none.
    Texture* loadTexture(const char* name);
    void configureLaminateShader(const QString& first, const QString& second, double depth1, double depth2);
    void configureRotaryLaminateShader(const QString& first, const QString& second, double radius, double depth1,
                                       double depth2);
    void configureLithopaneShader(double thickness);
    void disableShader();
    // Changes whenever the shader is set up anew or taken away.
    quint64 shaderSerial() const { return m_shaderSerial; }
    // Deletes the texture's OpenGL name where it still belongs to the
    // current context (a name of a context that is gone may name another
    // texture now); the Texture itself stays the caller's.
    void releaseTexture(Texture* texture);
    Shader* shader() const { return m_shader.get(); }

protected:
    // Between the rows of a surface draw that may process events: whether to
    // go on. The base never processes events.
    virtual bool betweenRows(bool cancellable, bool processEvents) { return true; }
    // Makes the context current for the work that follows (textures,
    // shaders); the base has nothing to make current.
    virtual void makeContextCurrent() {}

    GlApi* m_gl;
    GlMat m_drawMatrix;
    GlMat m_pickMatrix;
    GlMat m_projection;
    int m_viewport[4] = {0, 0, 0, 0};
    double m_near = -5000;
    double m_far = 5000;
    std::vector<PickRecord> m_picks;
    bool m_picking = false;
    std::vector<Hit> m_hits;
    std::unique_ptr<Shader> m_shader;
    quint64 m_shaderSerial = 0;
    // Counts the OpenGL contexts the view has drawn with: a widget moved
    // to another window gets a new one, in which the textures uploaded
    // into the old one do not exist.
    quint64 m_contextSerial = 0;
    float m_eyeDistance = 0;
    bool m_useTexture = false;
    bool m_texturingOn = false;
    bool m_lightingOn = false;
    Texture* m_boundTexture = nullptr;
    Finish m_finish = Flat;
    int m_currentColor = White;
    float m_lineWidth = 0;
    int m_lineType = -1;
    std::vector<Point3d<float>> m_normals; // two rows
    std::vector<float> m_stripVertices;    // the strip being built
    std::vector<float> m_stripNormals;
    std::vector<float> m_stripTexture;
    float m_zoomScale = 1.0f;
    int m_batch = NoBatch;
    std::vector<Label> m_labels;
    std::vector<GlMat> m_stack;

private:
    void style(float width, int type);
    void uploadModelview();
    void openLines(float width, int type);
    void stripStart(bool clockwise);
    bool drawGrid(const short* samples, int width, int height, float zScale, short nullValue, int stepX,
                  int stepY, Texture* texture, bool cancellable, bool processEvents, bool cull, bool radial);
    // The grid's sampled columns and rows (defined with drawGrid).
    struct GridRows;
    // The normals of the grid's sampled row k.
    void gridNormals(const GridRows& grid, Point3d<float>* out, int k);
    // The bands between the sampled rows, a chance to stop after each:
    // false when the drawing was given up.
    bool drawGridRows(const GridRows& grid, Texture* texture, bool cancellable, bool processEvents);
    // The strips of the band between sampled rows k and k + 1, whose
    // normals are `first` and `second`.
    void drawGridBand(const GridRows& grid, int k, const Point3d<float>* first, const Point3d<float>* second);
    void surfaceState(Texture* texture);
    // Gives the texture a name in the current context with its picture.
    void upload(Texture* texture);
};
