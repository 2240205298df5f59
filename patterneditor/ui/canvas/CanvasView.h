#pragma once
// The pattern canvas on screen: a flat top-down view of the relief (the
// canvas's composite, the map the files and the 3D view read too) in
// which every height is one of 256 palette colours over a checkerboard,
// zoomed and panned by the hosting ViewArea, with the brush preview, the
// selection areas' outlines and the marching ants of the selection on top.
// All drawing goes to a back buffer; a change of the relief redraws only
// the screen rectangle of what changed (the composite's areaChanged).
#include "patterneditor/canvas/CanvasEdit.h"
#include "views/area/ViewObject.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <vector>

class ViewArea;

class CanvasView : public QWidget, public ViewObject
{
    Q_OBJECT
public:
    CanvasView(CanvasEdit* canvas, ViewArea* area);
    ~CanvasView() override;

    CanvasEdit* canvas() const { return m_canvas; }

    // The palette: 256 entries starting at offset; heights inside the band
    // are coloured when colourisation is allowed; index 0 (nothing there)
    // is transparent, or translucent red with the highlight on.
    void buildColorTable(int offset);
    void setColorization(bool allowed) { m_colorize = allowed; }
    void setBand(int low, int high);
    void updateHighlight(bool on);
    const QList<QRgb>& colorTable() const { return m_palette; }

    // The palette index of a height: 0 for 0, else at least 1, 255 for 16384.
    static int indexOf(int height);

    // Renders the area (widget pixels) into the back buffer; with flush the
    // widget repaints it.
    void redraw(int x, int y, int w, int h, bool flush);
    void redraw(bool flush) { redraw(0, 0, width(), height(), flush); }
    // The union of the areas rendered since the last call (for tests and
    // the window's own accounting).
    QRect takeRedrawn();
    const QPixmap& backBuffer() const { return m_back; }

    // The brush preview: the pen's outline centred on a widget point.
    void setBrushPreview(const QPoint& at, const QImage& outline);
    void hideBrushPreview();

    // ViewObject.
    QRect objectRect(float scale, int panX, int panY) override;
    ObjectPoint objectCoord(int x, int y) override;
    QPoint screenCoord(int x, int y) override;
    void updateView() override;
    void updateView(int x, int y, int w, int h) override;
    InputMode keyPress(QKeyEvent* e) override;
    bool keyRelease(QKeyEvent* e, InputMode keyMode) override;
    InputMode mousePress(QMouseEvent* e) override;
    bool mouseMove(QMouseEvent* e, InputMode& mode, const QPoint& last) override;
    bool mouseRelease(QMouseEvent* e, InputMode mode) override;
    bool overCanvas(QEvent* e) override;

    // Brings the canvas's centre, moved by (dx, dy) samples, to the middle
    // of the view at the same zoom.
    void centerView(int dx, int dy);

    // The cursor (and brush preview) for the current tool at a widget point.
    void setViewCursor(const QPoint& at);
    bool brushPreviewShown() const { return m_previewShown; }

    // The dash offset of the marching ants (advances once per tick).
    int dashOffset() const { return m_dash; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void timerEvent(QTimerEvent* e) override;

private:
    CanvasViewport viewport() const;
    void syncViewport();
    void fitIfUnscaled();
    void canvasAreaChanged(const QRect& canvasArea);
    void selectionChanged();
    void renderObjects(const QRect& area);
    void mergePattern(const QRect& screen, const QRect& area, const Pattern& pattern);
    void drawDecorations(QPainter& p);
    void drawTweakGuides(QPainter& p, const CanvasViewport& v);
    void startSelectTimer();
    const std::vector<std::vector<QPoint>>& antPaths();
    void stopSelectTimer();

    CanvasEdit* m_canvas;
    ViewArea* m_area;
    QPixmap m_back;
    QImage m_screen; // 8-bit palette indices
    QList<QRgb> m_palette;
    int m_offset = 0;
    int m_bandLow = 0, m_bandHigh = 255;
    bool m_colorize = false;
    bool m_highlight = false;
    QPoint m_lastPan{0, 0};
    QRect m_redrawn;
    QPoint m_previewAt{-50, -50};
    QImage m_preview;
    bool m_previewShown = false;
    QImage m_previewOutline;
    int m_previewBrush = -1, m_previewSize = -1;
    PathList m_outlines;
    int m_antsTimer = 0;
    CanvasViewport m_antsView{0, 0, 0, 0, 0};
    std::vector<std::vector<QPoint>> m_antsPaths;
    QRect m_antsBounds;
    int m_dash = 0;
};
