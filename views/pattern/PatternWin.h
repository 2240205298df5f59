#pragma once
// The 3D preview of one relief pattern: a lit surface, optionally wood
// textured, with the axis trident and an optional translucent base plane,
// in a zoom-and-pan container. Its hosts hand it a pattern whenever their
// selection changes. The mouse rotates, pans or magnifies by the navigation
// mode the pattern editor sets, or by the buttons and modifiers of every
// view.
#include "relief/pattern/Pattern.h"
#include "views/gl/GLWin.h"

class PatternWin : public GLWin
{
    Q_OBJECT

public:
    enum PatColor { Wood = 0, BasePlane = 1 };

    PatternWin(ViewArea* area, const char* name, std::unique_ptr<GlApi> gl = {});
    ~PatternWin() override;

    // Shows a copy sharing the pattern's height map.
    void setPattern(const Pattern& pattern);
    // An image of the program's resources as the wood texture; texturing is
    // on when it loaded, off when not.
    void setTexture(const char* imageName);
    void setPatColor(int colour);
    void setName(const QString& name);
    int itemWidth() const;
    int itemHeight() const;
    // The height of the relief in view units.
    int displayDepth() const { return m_depth; }
    const Pattern& pattern() const { return m_pattern; }

    bool drawScene(int stepX, int stepY, bool refine, bool* labels) override;
    QRect objectRect(float scale, int panX, int panY) override;
    ObjectPoint objectCoord(int x, int y) override;
    QPoint screenCoord(int, int) override { return QPoint(0, 0); }
    InputMode mousePress(QMouseEvent* e) override;
    bool mouseRelease(QMouseEvent* e, InputMode mode) override;
    InputMode mouseDblPress(QMouseEvent* e) override;
    void keyButtonUpdate(int keyState) override;
    bool overCanvas(QEvent* e) override;

    // Written by the pattern editor: 0 rotate, 1 pan, 2 magnify; and
    // whether the translucent plane under the relief is drawn.
    int navigationMode = 0;
    bool basePlane = false;

public slots:
    void updatePattern(Pattern* pattern);

private:
    void setLeftCursor(int keyState);

    Pattern m_pattern;
    int m_depth = 25;
    std::unique_ptr<Texture> m_texture;
};
