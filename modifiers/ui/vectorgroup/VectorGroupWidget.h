#pragma once
// The vector group editor: the group's regions drawn as filled areas
// coloured by their state (dark green: not carved, red: carved along the
// centreline, blue: a new member), toggled by presses in the canvas one at a
// time, every other nesting level or all at once; the V-bit of the
// centreline paths, whether the group is hidden, and Reset. OK hands the
// edited region data to the group as one undo step when anything changed;
// Cancel leaves the group as it was.
#include "modifiers/ui/canvas/EditWin.h"
#include "modifiers/ui/vectorgroup/VVectorGroupWidget.h"
#include "modifiers/vectorgroup/VectorGroupData.h"

#include <QVector>
#include <memory>

class CarvingVectorGroup;
class EditorSession;
class VectorGroupWidget;

class VectorGroupWin : public EditWin2d
{
    Q_OBJECT
public:
    VectorGroupWin(ViewArea* area, VectorGroupWidget* panel, EditorHost* host, const char* name = "vectorGroupWin",
                   Qt::WindowFlags flags = {});
    bool drawBoard(Board* board, int tag, int stepX, int stepY, bool refine, float tx, float ty, float tz,
                   const Quat& rotation) override;
    // Every press, whatever its button, chooses from the region under it.
    InputMode mousePress(QMouseEvent* e) override;

    void centerlineRegion(const BoardPixel& at, VectorGroupData::ToolMode mode);
    void pocketRegion(const BoardPixel& at, VectorGroupData::ToolMode mode);
    void setRebuild() { m_rebuild = true; }

    // What the last drawing showed, region by region in drawing order.
    const QVector<RegionInfo::State>& drawnStates() const { return m_states; }
    const QVector<QVector<QelMath::Point3d>>& drawnFills() const { return m_fills; }

private:
    void rebuild(VectorGroupData* data);

    VectorGroupWidget* m_panel;
    QVector<QVector<QelMath::Point2d>> m_boundaries;
    QVector<QVector<QelMath::Point3d>> m_fills;
    QVector<RegionInfo::State> m_states;
    double m_levelCount = 0;
    bool m_rebuild = true;
};

class VectorGroupWidget : public VVectorGroupWidget
{
    Q_OBJECT
public:
    // `data`: a copy of the group's data to edit (rebuilt when the group's
    // members changed), or null to edit a copy of the group's own. The
    // panel owns it until OK hands it to the group.
    VectorGroupWidget(CarvingVectorGroup* group, VectorGroupData* data, EditorHost* host, QWidget* parent = nullptr,
                      const char* name = "VectorGroupWidget", Qt::WindowFlags flags = {});
    ~VectorGroupWidget() override;

    VectorGroupData::ToolMode mode() const;
    VectorGroupData* data() const { return m_data; }
    VectorGroupWin* canvas() const { return m_canvas; }
    Board* board() const { return m_board.get(); }

public slots:
    void okPressed() override;
    void cancelPressed() override;
    void hideToggled(bool on) override;
    void resetPressed() override;
    void bitSelected(const QString& name);

signals:
    void finished();

private:
    void carryChoicesOver();
    void close();

    CarvingVectorGroup* m_group;
    VectorGroupWin* m_canvas = nullptr;
    VectorGroupData* m_data = nullptr;
    bool m_bitChanged = false;
    std::unique_ptr<Board> m_board;
    std::unique_ptr<EditorSession> m_session;
};
