#pragma once
// The OpenGL view of the STL import: one triangle mesh centred in the view,
// optionally coloured where a carving bit cannot reach it (from above for
// flat work, from outside the rotation axis for rotary work), with the
// guides of the import pages on top: a reference plane with a direction
// marker, a reference cylinder and axis, the bounding box, the translucent
// slicing plane and labels with the front and back distances or the
// minimum diameter. It also renders thumbnails of other meshes.
//
// The setters only store their value; the owner repaints when it wants the
// change shown. setRotation repaints at once.
//
// The mesh goes to OpenGL once, into buffers the view draws from, and a big
// one is uploaded and drawn in pieces with the window's events let through
// between them: the window never waits long on a frame. A hidden view lets
// its buffers go.
#include "foundation/math/Quat.h"
#include "stl/mesh/MeshThumbnail.h"
#include "stl/mesh/StlShape.h"
#include "stl/ui/MeshBuffers.h"
#include "views/gl/GLWin.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

class STLWin : public GLWin
{
    Q_OBJECT

public:
    STLWin(ViewArea* area, const char* name, Qt::WindowFlags flags = {}, std::unique_ptr<GlApi> gl = {});
    ~STLWin() override;

    // ---- the view's interface ----
    bool drawScene(int stepX, int stepY, bool refine, bool* labels) override;
    bool mouseMove(QMouseEvent* e, InputMode& mode, const QPoint& last) override;
    QRect objectRect(float scale, int panX, int panY) override;
    // A view out of sight (another page of the wizard) draws when it is
    // shown again, not now.
    using GLWin::updateView;
    void updateView() override;
    ObjectPoint objectCoord(int x, int y) override;
    QPoint screenCoord(int x, int y) override;

    // ---- settings ----
    virtual void setShape(const stl::StlShape& shape);
    const stl::StlShape& shape() const { return m_shape; }
    virtual void setPlaneVisible(bool on) { m_planeVisible = on; }
    virtual bool planeVisible() const { return m_planeVisible; }
    virtual void setBoundingBoxVisible(bool on) { m_boundingBoxVisible = on; }
    virtual bool boundingBoxVisible() const { return m_boundingBoxVisible; }
    virtual void setPositionVisible(bool on) { m_positionVisible = on; }
    virtual bool positionVisible() const { return m_positionVisible; }
    virtual void setMinDiameterVisible(bool on) { m_minDiameterVisible = on; }
    virtual bool minDiameterVisible() const { return m_minDiameterVisible; }
    virtual void setRefAxisVisible(bool on) { m_refAxisVisible = on; }
    virtual bool refAxisVisible() const { return m_refAxisVisible; }
    virtual void setRefPlaneVisible(bool on) { m_refPlaneVisible = on; }
    virtual bool refPlaneVisible() const { return m_refPlaneVisible; }
    virtual void setRefCylinderVisible(bool on) { m_refCylinderVisible = on; }
    virtual bool refCylinderVisible() const { return m_refCylinderVisible; }
    virtual void setPlaneZ(double z) { m_planeZ = z; }
    virtual double planeZ() const { return m_planeZ; }
    // Degrees.
    virtual void setSpinAngle(double a) { m_spinAngle = a; }
    virtual double spinAngle() const { return m_spinAngle; }
    virtual void setTiltAngle(double a) { m_tiltAngle = a; }
    virtual double tiltAngle() const { return m_tiltAngle; }
    virtual void setRefCylinderRadius(double r) { m_refCylinderRadius = r; }
    virtual double refCylinderRadius() const { return m_refCylinderRadius; }
    // Both values at once: there is no way to set one alone.
    virtual void setMinDiameter(double d, bool ok)
    {
        m_minDiameter = d;
        m_minDiameterOk = ok;
    }
    virtual double minDiameter() const { return m_minDiameter; }
    virtual bool minDiameterOk() const { return m_minDiameterOk; }
    virtual void setUnits(const QString& units) { m_units = units; }
    // A thumbnail of another mesh within w x h with a 2-pixel frame in the
    // border colour, seen as this view would show it at its reset view; the
    // view itself is not touched. thumbnailLight and thumbnailTest give
    // what a thumbnail made elsewhere (on a worker) needs for the same.
    virtual QImage makeImage(const stl::StlShape& shape, int w, int h, QColor border);
    stl::ThumbnailLight thumbnailLight() const;
    stl::UndercutTest thumbnailTest(const stl::StlShape& shape) const;
    virtual void setFrontDistance(double d) { m_frontDistance = d; }
    virtual void setBackDistance(double d) { m_backDistance = d; }
    // The drag used when a mouse event brings none; sets the cursor.
    virtual void setMode(ViewObject::InputMode mode);
    virtual void setConversionFactor(double f) { m_conversionFactor = f; }
    // Radians.
    virtual void setBitAngle(double a) { m_bitAngle = a; }
    virtual double bitAngle() const { return m_bitAngle; }
    virtual void setUndercutVisible(bool on) { m_undercutVisible = on; }
    virtual bool undercutVisible() const { return m_undercutVisible; }

    // Read back by tests and the import pages.
    ViewObject::InputMode mode() const { return m_mode; }
    const QString& units() const { return m_units; }
    double conversionFactor() const { return m_conversionFactor; }
    double frontDistance() const { return m_frontDistance; }
    double backDistance() const { return m_backDistance; }
    const QFont& labelFont() const { return m_labelFont; }

    // Whether a facet fails the active reachability test of the current
    // settings (undercut, else rotary when the minimum diameter shows, else
    // the simplifier's mark): the highlighted facets.
    std::vector<bool> highlightedFacets() const;
    // What the view's buffers take in OpenGL's memory (bytes).
    qsizetype bufferBytes() const { return m_buffers.bytes(); }

public slots:
    // Sets the trackball and repaints, even when the rotation is the same;
    // emits nothing.
    void setRotation(const Quat& q);

signals:
    void orientationChanged(const Quat& q);

protected:
    void hideEvent(QHideEvent* e) override;

private:
    struct Frame;
    stl::UndercutTest activeTest(const stl::StlShape& shape) const;
    void releaseBuffers();
    Frame frame() const;
    void sphere(double radius);
    void rod(double radius, double length);
    void arrowHead(double radius, double length);
    bool drawFacets(const Frame& f);
    void drawRefPlane(const Frame& f);
    void drawRefCylinder(const Frame& f);
    void drawRefAxis(const Frame& f);
    void drawBoundingBox();
    void drawSlicingPlane(const Frame& f);
    void addLabels();
    void addLabel(const QString& text, const QColor& colour, int x, int y);

    stl::StlShape m_shape;
    stl::MeshBuffers m_buffers;
    bool m_releasePending = false;
    bool m_boundingBoxVisible = false;
    bool m_positionVisible = false;
    bool m_minDiameterVisible = false;
    bool m_refAxisVisible = false;
    bool m_refPlaneVisible = false;
    bool m_refCylinderVisible = false;
    bool m_planeVisible = false;
    double m_planeZ = 0.0;
    double m_tiltAngle = 0.0;
    double m_spinAngle = 0.0;
    double m_refCylinderRadius = 0.0;
    QFont m_labelFont;
    QString m_units = QStringLiteral("inches");
    double m_conversionFactor = 1.0;
    double m_frontDistance = 0.0;
    double m_backDistance = 0.0;
    double m_minDiameter = 0.0;
    bool m_minDiameterOk = false;
    ViewObject::InputMode m_mode = ViewObject::NoInput;
    bool m_undercutVisible = false;
    double m_bitAngle = 0.12217304763960307; // 7 degrees
};
