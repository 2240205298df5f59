#pragma once
// The orientation cube beside the STL import's mesh view: a translucent
// cube with an axis trident that stands for the mesh's orientation. It
// turns like a trackball under the mouse, and a double click on a face
// turns that face squarely to the viewer; every such new rotation is
// announced, and rotations set from outside are shown without being
// announced again. OrientationWidget hosts it without scroll bars and
// without wheel zoom.
#include "foundation/math/Quat.h"
#include "views/area/ViewArea.h"
#include "views/gl/GLWin.h"

#include <QFont>

namespace orientation {
// Half the cube's edge, the length of each trident shaft (and the factor
// placing the trident's origin), and the labels' sideways offset.
inline constexpr float CORNER = 0.5f;
inline constexpr float AXISRATIO = 0.65f;
inline constexpr float TEXTDIST = CORNER / 9;
} // namespace orientation

class OrientationWin : public GLWin
{
    Q_OBJECT

public:
    using Face = int;

    OrientationWin(ViewArea* area, const char* name, Qt::WindowFlags flags = {}, std::unique_ptr<GlApi> gl = {});
    ~OrientationWin() override;

    bool drawScene(int stepX, int stepY, bool refine, bool* labels) override;
    void resetView() override;
    InputMode mousePress(QMouseEvent* e) override;
    bool mouseMove(QMouseEvent* e, InputMode& mode, const QPoint& last) override;
    QRect objectRect(float scale, int panX, int panY) override;
    ObjectPoint objectCoord(int x, int y) override;
    QPoint screenCoord(int x, int y) override;
    InputMode mouseDblPress(QMouseEvent* e) override;

    // The rotation that turns a face (0 to 5) to the viewer; the identity
    // for any other value.
    static Quat calcFaceQuat(Face face);
    // The plane matrix (OpenGL column order) of a face under a rotation:
    // its columns are the face's own x and y axes and its centre.
    static void calcFaceMatrix(double* out, Face face, const Quat& rotation);
    // The face under a widget point, or -1 (within 0.02 of an edge counts
    // as no face there).
    Face getSelectedFace(int x, int y);
    // Of the face's rotation turned by quarter turns about the view axis,
    // the one nearest the current rotation.
    static Quat squareModel(Face face, const Quat& current);

    const QFont& labelFont() const { return m_font; }

public slots:
    // Shows the rotation; announces nothing.
    void setRotation(const Quat& q);

signals:
    void orientationChanged(const Quat& q);

private:
    QFont m_font;
};

class OrientationWidget : public ViewArea
{
public:
    OrientationWidget(QWidget* parent, const char* name, Qt::WindowFlags flags = {});
    ~OrientationWidget() override;

    OrientationWin* win;

protected:
    // The wheel over the cube neither zooms nor scrolls it.
    void childWheelEvent(QWheelEvent* e) override;
};
