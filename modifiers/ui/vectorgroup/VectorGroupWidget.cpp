/*
 * Lets the user choose regions of a vector group on a canvas and hands the result back to the
 * group. The panel owns the working data and a temporary board as large as the data's bounds; the
 * canvas borrows the data through the panel. A press is mapped to a board cell, changes the data
 * and marks the cached outlines, fills and states as stale, and the next drawing rebuilds them. OK
 * passes the data to the group through the session, Cancel drops it, and both finish in close().
 */
#include "modifiers/ui/vectorgroup/VectorGroupWidget.h"
#include "bits/Bit.h"
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "modifiers/centerline/CenterlinePointPath.h"
#include "modifiers/ui/canvas/EditorSession.h"
#include "modifiers/ui/vectorgroup/Tesselator.h"
#include "views/area/ViewArea.h"

#include <QComboBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>

// ------------------------------------------------------------------ canvas

VectorGroupWin::VectorGroupWin(ViewArea* area, VectorGroupWidget* panel, EditorHost* host, const char* name,
                               Qt::WindowFlags flags)
    : EditWin2d(area, host, name, flags), m_panel(panel)
{
    setCursor(Qt::ArrowCursor);
}

void VectorGroupWin::rebuild(VectorGroupData* data)
{
    m_boundaries.clear();
    m_fills.clear();
    m_states.clear();
    // Region ids by nesting level; regions without a level are left out.
    QVector<QVector<unsigned short>> levels;
    for (auto it = data->regions().cbegin(); it != data->regions().cend(); ++it) {
        const int level = it.value().nestingLevel;
        if (level < 0)
            continue;
        // The list grows on demand: a first region at level 2 makes three lists, of which 0 and 1
        // start empty.
        if (levels.size() <= level)
            levels.resize(level + 1);
        levels[level].append(it.key());
    }
    m_levelCount = levels.size();
    Tesselator tesselator;
    // Deepest level first, and the level is also the height of the fill: with levels 0 and 1, the
    // inner region is drawn first, at height 1. The three lists are filled in step, so one index
    // means the same region in each.
    for (int level = int(levels.size()) - 1; level >= 0; --level) {
        for (unsigned short id : levels[level]) {
            const QVector<QelMath::Point2d> boundary = data->boundaryPts(id);
            m_boundaries.append(boundary);
            m_fills.append(tesselator.triangulate(boundary, level));
            m_states.append(data->state(id));
        }
    }
    m_rebuild = false;
}

bool VectorGroupWin::drawBoard(Board* board, int tag, int, int, bool, float tx, float ty, float tz,
                               const Quat& rotation)
{
    const GlMat face = calcFaceMatrix(board, 0, tx, ty, tz, rotation);
    // The tag sits above the low eight bits, which stay zero: tag 3 becomes 0x300.
    pickPlane(face.data(), PickFace, reinterpret_cast<void*>(std::intptr_t(tag) << 8));
    endDraw();
    pushMatrix();
    multMatrix(face);
    setLineType(1);
    setLineWidth(1);
    VectorGroupData* data = m_panel ? m_panel->data() : nullptr;
    if (data) {
        if (m_rebuild)
            rebuild(data);
        // The temporary board's origin stands for the data's top-left corner.
        const QelMath::Rect2d bounds = data->bounds();
        // With the left edge at 100, a point at x 110 is drawn at 10. The region methods below add
        // the same offset back.
        const double ox = -bounds.left, oy = -bounds.top;
        static const int colours[3] = {DarkGreen, Red, Blue};
        setLighting(false);
        for (int i = 0; i < m_fills.size(); ++i) {
            // The state's numeric value is the index, so the order of the colours must follow that
            // of the enum.
            setColor(colours[int(m_states[i]) % 3]);
            gl().begin(GL_TRIANGLES);
            for (const QelMath::Point3d& p : m_fills[i])
                gl().vertex(float(p.x + ox), float(p.y + oy), float(p.z));
            gl().end();
            // The outline points lie above the fills: levels 0 and 1 give a count of 2, so the
            // points are at height 2.
            setColor(Yellow);
            gl().begin(GL_POINTS);
            for (const QelMath::Point2d& p : m_boundaries[i])
                gl().vertex(float(p.x + ox), float(p.y + oy), float(m_levelCount));
            gl().end();
        }
    }
    endDraw();
    popMatrix();
    return true;
}

ViewObject::InputMode VectorGroupWin::mousePress(QMouseEvent* e)
{
    if (m_panel && m_panel->data()) {
        const QPoint at = e->position().toPoint();
        const BoardPixel cell = mapCoord(at.x(), at.y(), board(), 0);
        if (cell.face == 0)
            centerlineRegion(cell, m_panel->mode());
        // The states are cached for drawing, so without this the redraw would show the old
        // colours.
        m_rebuild = true;
        update(true);
    }
    return EditWin2d::mousePress(e);
}

// Turns a cell of the temporary board into group coordinates: cell 10 with the left edge at 100
// gives 110. The panel and its data must exist, which mousePress() checks first.
void VectorGroupWin::centerlineRegion(const BoardPixel& at, VectorGroupData::ToolMode mode)
{
    VectorGroupData* data = m_panel->data();
    const QelMath::Rect2d bounds = data->bounds();
    data->centerlineRegion(int(at.x.value() + bounds.left), int(at.y.value() + bounds.top), mode);
}

void VectorGroupWin::pocketRegion(const BoardPixel& at, VectorGroupData::ToolMode mode)
{
    VectorGroupData* data = m_panel->data();
    const QelMath::Rect2d bounds = data->bounds();
    data->pocketRegion(int(at.x.value() + bounds.left), int(at.y.value() + bounds.top), mode);
}

// ------------------------------------------------------------------- panel

VectorGroupWidget::VectorGroupWidget(CarvingVectorGroup* group, VectorGroupData* data, EditorHost* host,
                                     QWidget* parent, const char* name, Qt::WindowFlags flags)
    : VVectorGroupWidget(parent, name, flags), m_group(group)
{
    auto* current = dynamic_cast<VectorGroupData*>(group ? group->data() : nullptr);
    if (data) {
        m_data = data;
        if (group && group->membersChanged && current)
            carryChoicesOver();
    } else {
        // A copy, so that presses leave the group's own data alone until OK. Without a group, or
        // with data of another type, editing starts from empty data.
        m_data = current ? new VectorGroupData(*current) : new VectorGroupData();
    }
    // The flag counts the choices made in this editor.
    m_data->changed = false;
    // A true value also runs hideToggled() through the toggled signal and so colours the button.
    hidePushButton->setChecked(m_data->exclusion);

    m_canvas = new VectorGroupWin(vectorGroupView, this, host);
    m_session = std::make_unique<EditorSession>(host, this, vectorGroupView, m_canvas,
                                                QStringLiteral("VectorGroupEdit"));
    const QelMath::Rect2d b = m_data->bounds();
    // Empty bounds still give a board of 1 by 1; bounds of 100..180 by 80..160 give 80 by 80.
    const int w = std::max(1, int(b.right - b.left)), h = std::max(1, int(b.bottom - b.top));
    m_board = std::make_unique<Board>(128, w, h, 96, Inches, QString(), false, true, false, false);
    m_session->showBoard(m_board.get());

    int current_index = 0;
    for (Bit* bit : Bit::bits()) {
        if (bit->type != Bit::VGroove)
            continue;
        // Read before the item is added, so the count is the index the item is about to get. With
        // no match the first entry is chosen.
        if (bit == m_data->centerBit)
            current_index = bitComboBox->count();
        bitComboBox->addItem(QIcon(bit->thumb()), bit->name);
    }
    bitComboBox->setCurrentIndex(current_index);
    // textActivated reports only the user's choices, so filling the list does not count as a
    // change of bit.
    connect(bitComboBox, &QComboBox::textActivated, this, &VectorGroupWidget::bitSelected);
}

// Matches regions by their carving, because the ids can differ between the two sets of data: a
// carving that was region 3 and is now region 5 passes the state and type of 3 to 5. The group's
// data must be a VectorGroupData, which the constructor checks before the call.
void VectorGroupWidget::carryChoicesOver()
{
    auto* current = dynamic_cast<VectorGroupData*>(m_group->data());
    const QMap<CarvingNode*, unsigned short>& old = current->carvingRegions();
    const QMap<CarvingNode*, unsigned short>& now = m_data->carvingRegions();
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        auto was = old.constFind(it.key());
        if (was == old.cend()) {
            // A carving that joined since the choices were last confirmed.
            m_data->setState(it.value(), RegionInfo::NewMember);
            continue;
        }
        m_data->setState(it.value(), current->state(was.value()));
        m_data->setType(it.value(), current->type(was.value()));
    }
    // Only states and types were copied, so the paths of the selected regions are computed again
    // from the new data.
    for (auto it = m_data->regions().cbegin(); it != m_data->regions().cend(); ++it)
        if (it.value().state == RegionInfo::Selected)
            m_data->setRegionPaths(it.key(), m_data->centerlineSingleRegion(it.key()));
}

VectorGroupWidget::~VectorGroupWidget()
{
    // The session was given a plain pointer to the board, so it has to go first.
    m_session.reset();
    m_board.reset();
    delete m_data;
}

VectorGroupData::ToolMode VectorGroupWidget::mode() const
{
    if (alternatingRadioButton->isChecked())
        return VectorGroupData::Alternate;
    if (allRadioButton->isChecked())
        return VectorGroupData::All;
    return VectorGroupData::Toggle;
}

void VectorGroupWidget::bitSelected(const QString& name)
{
    for (Bit* bit : Bit::bits()) {
        if (bit->name == name) {
            m_data->setBit(bit);
            // Kept apart from the data's own flag; okPressed() accepts either one. An unknown name
            // changes nothing.
            m_bitChanged = true;
            return;
        }
    }
}

void VectorGroupWidget::hideToggled(bool on)
{
    hidePushButton->setStyleSheet(on ? QStringLiteral("background-color: magenta;")
                                     : QStringLiteral("background-color: lightgray;"));
}

void VectorGroupWidget::resetPressed()
{
    m_data->clearAll();
    m_data->changed = true;
    m_canvas->setRebuild();
    m_canvas->update(false);
}

void VectorGroupWidget::okPressed()
{
    const bool hide = hidePushButton->isChecked();
    const bool handOver = m_group && (m_group->membersChanged || m_data->changed || m_bitChanged);
    if (handOver) {
        // The panel lets go before the group takes over, so the destructor cannot delete what the
        // group now holds. From here on data() is null, and the canvas draws no regions and
        // ignores presses.
        VectorGroupData* data = m_data;
        m_data = nullptr;
        // Without the group's document nothing is handed over.
        if (!m_session->apply([this, data] {
                m_group->setData(data);
                return true;
            }))
            delete data;
    }
    // The hide flag is written whether or not the data changed; it is not
    // a step of its own.
    if (m_group && m_group->data())
        m_group->data()->exclusion = hide;
    // Cleared by OK but not by Cancel, so an editor opened after a Cancel still learns that the
    // members changed.
    if (m_group)
        m_group->membersChanged = false;
    close();
}

void VectorGroupWidget::cancelPressed()
{
    close();
}

// Hides QWidget::close(). Deletion is deferred because this runs inside the click of one of the
// panel's own buttons, which must outlive its signal.
void VectorGroupWidget::close()
{
    m_session->end();
    emit finished();
    deleteLater();
}
