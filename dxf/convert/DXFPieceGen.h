#pragma once
// Turning the workspace's boards into project boards: each board that holds
// items becomes a Board whose top group is named after the drawing, each
// workspace group a carving group and each shape one carving whose outline
// reproduces the drawing in the board's grid units.
#include "dxf/reader/DXFCommon.h"
#include "foundation/math/DoublePoint.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

class Board;
class Carving;
class CarvingGroup;
class CarvingNode;
class ProgressReporter;
class Vertex;

namespace dxf {

class DXFBoard;
class DXFCircularArc;
class DXFContainer;
class DXFEntity;
class DXFModel;
class DXFModelItem;
class DXFShape;

// Where the new boards go: the caller opens a window for each (which gives
// the board its undo stack) before it is filled, and shows it afterwards.
class DXFBoardSink
{
public:
    virtual ~DXFBoardSink() = default;
    // Takes the board over; filePath is the name the board's document gets.
    virtual void startBoard(Board* board, const QString& filePath) = 0;
    virtual void finishBoard(Board* board) = 0;
};

struct DXFConvertedBoard
{
    Board* board = nullptr;
    QString filePath;
};

class DXFPieceGen
{
public:
    // From the unit the drawing was imported in to the unit of the new
    // boards.
    DXFPieceGen(E_DXF_MEASUREMENT_UNITS_COMBOBOX_VALUE workspaceUnits, E_DXF_MEASUREMENT_UNITS_COMBOBOX_VALUE targetUnits);

    // One project board per workspace board that holds items, in board
    // order. With a sink the boards go to it as they are made; without one
    // the caller owns them. The progress window (may be null) advances by
    // the entities of each shape.
    QList<DXFConvertedBoard> convert(const QString& path, DXFModel* model, ProgressReporter* progress,
                                     DXFBoardSink* sink = nullptr);

    // Why the workspace board cannot become a project board of its size
    // (its cells beyond what a board's maps may hold); null when it can. A
    // board that cannot is skipped by convert, with a warning, before
    // anything is made for it.
    QString boardSizeProblem(const DXFBoard* board) const;
    // The same for a work area of that size (workspace units) with margins.
    QString boardSizeProblem(double width, double height, double marginX, double marginY) const;

    void convertModelItem(DXFModelItem* item, Board* board, DoublePoint offset);
    // "Continue" tells that the outline already ends at the entity's start.
    Vertex* addLine(DXFEntity* entity, Carving* carving, bool cont);
    // A full turn goes as two half turns (a shape of one full-turn arc is
    // made the circle a CIRCLE entity becomes before this).
    void addCircularArc(DXFEntity* entity, Carving* carving, bool cont);
    void addBezierSpline(DXFEntity* entity, Carving* carving, bool cont);
    // The carving that holds the ellipse: the given one (a circle, or for a
    // turned ellipse an empty outline), or a new outline carving that
    // replaces a circle given for a turned ellipse (the given one is then
    // taken off the board undoably).
    Carving* addEllipse(DXFEntity* entity, Carving* carving, Board* board);
    void addComposite(DXFShape* shape, Carving* carving);

    // Grid units per workspace unit.
    double gridScale() const { return m_scale; }
    double resolution() const { return m_resolution; }

    // Carvings of the whole conversion that collapsed to a point, in the
    // order they were made, and the question to ask about them.
    const QList<Carving*>& degenerateCarvings() const { return m_degenerate; }
    static QString degenerateCaption();
    QString degenerateText() const;
    // After the answer: each listed carving is deselected, then renamed
    // "POINT_" + name (keep) or removed (undoably); refresh is called for
    // each.
    void resolveDegenerates(bool keep, const std::function<void(CarvingNode*)>& refresh = {});

    // Warnings met on the way, as logged.
    const QStringList& warnings() const { return m_warnings; }

private:
    // One arc vertex to the arc's end, of less than a full turn.
    void addArcPiece(DXFCircularArc* arc, Carving* carving, bool cont);
    void warn(const QString& text);
    DoublePoint scaled(const DoublePoint& p) const { return DoublePoint(p.x * m_scale, p.y * m_scale); }

    double m_resolution;
    double m_factor;
    bool m_metric;
    double m_scale;
    QMap<const DXFContainer*, CarvingGroup*> m_groups;
    QList<Carving*> m_degenerate;
    QStringList m_warnings;
};

} // namespace dxf
