#pragma once
// The pattern settings dialog: name, description and size of the pattern,
// and on the Histogram page the depth curve, whose bottom node chooses the
// depth percentage the used height range is stretched to. run() is the
// Settings command.
#include "patterneditor/ui/dialogs/VPatternSettingsDialog.h"

#include <QGraphicsScene>
#include <vector>

class CanvasEdit;
class CanvasImage;
class DepthCurveView;
class NodeItem;
class QGraphicsSimpleTextItem;
struct PatternSettings;

class PatternSettingsDialog : public VPatternSettingsDialog
{
    Q_OBJECT

public:
    explicit PatternSettingsDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = true);

    // Fills the fields from settings and draws its histogram with the depth
    // curve (once, before the dialog runs).
    void setSettings(const PatternSettings& settings);
    void genHist(const std::vector<int>& histogram);
    // What the fields hold now.
    PatternSettings settings() const;
    // 0 until the bottom node has moved, then 50..100.
    int depthPercent() const { return m_depthPercent; }

    NodeItem* topNode() const { return m_topNode; }
    NodeItem* bottomNode() const { return m_bottomNode; }
    DepthCurveView* curveView() const { return m_view; }
    QString maxDepthLabel() const;
    QString percentLabel() const;

    // Fills the dialog from the canvas and applies what was accepted: name
    // and description, a changed size and a depth percentage (samples as one
    // undo step). False when cancelled or the canvas has no height map, and
    // when the canvas could not take the size (*why says why).
    static bool run(CanvasEdit* canvas, QWidget* parent, QString* why = nullptr);

public slots:
    void checkSettings() override;
    void help();
    void updateText();

private:
    void drawGrid();

    QGraphicsScene m_scene;
    DepthCurveView* m_view;
    CanvasImage* m_histogramItem = nullptr;
    int m_levels = 256;
    int m_bottomLevel = 255;
    int m_depthPercent = 0;
    NodeItem* m_topNode = nullptr;
    NodeItem* m_bottomNode = nullptr;
    std::vector<int> m_histogram;
    QGraphicsSimpleTextItem* m_percentText = nullptr;
    QGraphicsSimpleTextItem* m_depthText = nullptr;
    QGraphicsSimpleTextItem* m_maxDepthText = nullptr;
};
