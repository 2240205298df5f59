#pragma once
// The receiver of dxflib's callbacks: builds the validated entities of one
// import from what dxflib reads, with what the file says beyond it (the
// pre-read walk's facts), and keeps account of what was read but left out.
#include "dxf/entity/DXFEntity.h"
#include "dxf/reader/DXFByteCheck.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

#include <dxflib/dl_creationadapter.h>

#include <memory>

class QTextStream;

namespace dxf {

// The drawing header's "$INSUNITS" codes 0 to 20; 21 stands for any other.
typedef int E_DXF_MEASUREMENT_UNITS;
inline constexpr int DXF_UNKNOWN_UNITS = 21;

// Builds one polyline from its vertices: lines between vertices, arcs where
// a vertex has a bulge. A bulged segment is its chord when the arc lies
// within the drawing's precision of the chord, or bends so little (less
// than a half turn) that its radius is beyond what an arc may have: such a
// segment is taken whole, never refused while its own ends are in range.
class DXFPolylineBuilder
{
public:
    // count: the vertices announced, or -1 when not given.
    DXFPolylineBuilder(int count, bool closed);

    // True when the announced count is reached.
    bool addVertex(const DL_VertexData& vertex);

    int _numVertices;
    bool _closed;
    // The polyline is read but not kept (paper space, a block definition,
    // or a plane that is not the drawing's).
    bool _skip = false;
    // Its plane's normal points down: x is mirrored and bulges turn.
    bool _mirrored = false;
    // What the file says about it beyond its vertices (may be null).
    const DXFObjectFacts* _facts = nullptr;
    std::unique_ptr<DXFPolyline> _polyline;
    std::unique_ptr<DL_VertexData> _firstVertex;
    std::unique_ptr<DL_VertexData> _lastVertex;
    int _numVerticesRead = 0;
};

class DxfCreator : public DL_CreationAdapter
{
public:
    DxfCreator(DXFEntityList* list, int* units);
    ~DxfCreator() override;

    void addLayer(const DL_LayerData& data) override;
    void addBlock(const DL_BlockData& data) override;
    void endBlock() override;
    void addPoint(const DL_PointData&) override { _addCallback(QStringLiteral("addPoint"), false); }
    void addLine(const DL_LineData& data) override;
    void addXLine(const DL_XLineData&) override { _addCallback(QStringLiteral("addXLine"), false); }
    void addRay(const DL_RayData&) override { _addCallback(QStringLiteral("addRay"), false); }
    void addArc(const DL_ArcData& data) override;
    void addCircle(const DL_CircleData& data) override;
    void addEllipse(const DL_EllipseData& data) override;
    void addPolyline(const DL_PolylineData& data) override;
    void addVertex(const DL_VertexData& data) override;
    void addSpline(const DL_SplineData& data) override;
    void addControlPoint(const DL_ControlPointData& data) override;
    void addKnot(const DL_KnotData& data) override;
    void addFitPoint(const DL_FitPointData& data) override;
    void addInsert(const DL_InsertData& data) override;
    void addTrace(const DL_TraceData&) override { _addCallback(QStringLiteral("addTrace"), false); }
    void add3dFace(const DL_3dFaceData&) override { _addCallback(QStringLiteral("add3dFace"), false); }
    void addSolid(const DL_SolidData&) override { _addCallback(QStringLiteral("addSolid"), false); }
    void addMText(const DL_MTextData&) override { _addCallback(QStringLiteral("addMText"), false); }
    void addMTextChunk(const std::string&) override { _addCallback(QStringLiteral("addMTextChunk"), false); }
    void addText(const DL_TextData&) override { _addCallback(QStringLiteral("addText"), false); }
    void addArcAlignedText(const DL_ArcAlignedTextData&) override
    {
        _addCallback(QStringLiteral("addArcAlignedText"), false);
    }
    void addAttribute(const DL_AttributeData&) override { _addCallback(QStringLiteral("addAttribute"), false); }
    void addDimAlign(const DL_DimensionData&, const DL_DimAlignedData&) override
    {
        _addCallback(QStringLiteral("addDimAlign"), false);
    }
    void addDimLinear(const DL_DimensionData&, const DL_DimLinearData&) override
    {
        _addCallback(QStringLiteral("addDimLinear"), false);
    }
    void addDimRadial(const DL_DimensionData&, const DL_DimRadialData&) override
    {
        _addCallback(QStringLiteral("addDimRadial"), false);
    }
    void addDimDiametric(const DL_DimensionData&, const DL_DimDiametricData&) override
    {
        _addCallback(QStringLiteral("addDimDiametric"), false);
    }
    void addDimAngular(const DL_DimensionData&, const DL_DimAngular2LData&) override
    {
        _addCallback(QStringLiteral("addDimAngular"), false);
    }
    void addDimAngular3P(const DL_DimensionData&, const DL_DimAngular3PData&) override
    {
        _addCallback(QStringLiteral("addDimAngular3P"), false);
    }
    void addDimOrdinate(const DL_DimensionData&, const DL_DimOrdinateData&) override
    {
        _addCallback(QStringLiteral("addDimOrdinate"), false);
    }
    void addLeader(const DL_LeaderData&) override { _addCallback(QStringLiteral("addLeader"), false); }
    void addLeaderVertex(const DL_LeaderVertexData&) override { _addCallback(QStringLiteral("addLeaderVertex"), false); }
    void addHatch(const DL_HatchData&) override { _addCallback(QStringLiteral("addHatch"), false); }
    void addImage(const DL_ImageData&) override { _addCallback(QStringLiteral("addImage"), false); }
    void linkImage(const DL_ImageDefData&) override { _addCallback(QStringLiteral("linkImage"), false); }
    void addHatchLoop(const DL_HatchLoopData&) override { _addCallback(QStringLiteral("addHatchLoop"), false); }
    void addHatchEdge(const DL_HatchEdgeData&) override { _addCallback(QStringLiteral("addHatchEdge"), false); }
    void endEntity() override;
    void addComment(const std::string&) override { _addCallback(QStringLiteral("addComment"), false); }
    void setVariableVector(const std::string&, double, double, double, int) override
    {
        _addCallback(QStringLiteral("setVariableVector"), false);
    }
    void setVariableString(const std::string&, const std::string&, int) override
    {
        _addCallback(QStringLiteral("setVariableString"), false);
    }
    void setVariableInt(const std::string& key, int value, int code) override;
    void setVariableDouble(const std::string&, double, int) override
    {
        _addCallback(QStringLiteral("setVariableDouble"), false);
    }
    void endSequence() override;

    // What the file says about its entities beyond the values dxflib reads
    // (the pre-read walk's facts); without it every entity is taken as read.
    void setFacts(const DXFByteCheck* check);
    // Ends a polyline still in progress when the reading stops.
    void finishReading();

    void _addCallback(const QString& name, bool implemented);
    // The report of unsupported content; false when there is nothing to say.
    // After the lines of unsupported kinds it names what was read but left
    // out: block references by block, entities in paper space, on layers
    // that are off or frozen, made invisible or off the drawing's plane,
    // vertices of no polyline, and the end of a file that was cut off. What block definitions hold is no part of the drawing
    // until a reference places it: it is neither imported nor reported.
    bool partialImport(QString* text) const;
    // Whether the report names content left out for being of a kind or
    // place the import does not read (everything but what the drawing
    // hides).
    bool unsupportedContent() const;
    // How the entities the drawing hides were hidden: "hidden" (layers off
    // or frozen, made invisible), "in paper space", or both; empty for none.
    QString hiddenCause() const;
    // The file lacks its end-of-file mark; or it goes on after it, from
    // that line.
    void setTruncated(bool truncated) { _truncated = truncated; }
    void setAfterEofLine(long long line) { _afterEofLine = line; }
    // Lines naming the entities whose file disagrees with what was read and
    // kept (a vertex count, a missing end mark), for those still valid.
    QString entityNotes() const;
    // Lines naming the entities refused for a value that is not a number.
    QString badNumberLines() const;
    // Splines that came with fit points but no control points.
    bool hasFitPointsOnly(const DXFEntity* e) const;
    void _dump(QTextStream* out) const;

    const QMap<QString, unsigned int>& implementedCalls() const { return _implemented; }
    const QMap<QString, unsigned int>& unimplementedCalls() const { return _unimplemented; }

private:
    // Hands the polyline in progress to the list (closing it first when its
    // flag says closed) and ends the builder.
    void finishPolyline();
    // The facts of the next entity of the kind, or null.
    const DXFObjectFacts* takeFacts(DXFByteCheck::Kind kind);
    // For the arc or ellipse whose facts were taken last: how far rounding
    // to the texts of its two angles may have moved their span (none
    // without the walk's facts).
    DXFSpanRounding angleRounding(DXFByteCheck::Kind kind) const;
    // An entity with a value that is not a number is refused by name.
    void refuseBadNumber(DXFEntity* entity, const DXFObjectFacts* facts);
    // Appends the entity, refused when a value was not a number.
    void append(DXFEntity* entity, const DXFObjectFacts* facts);
    // Where the entity of the current callback lies, from its attributes,
    // its extrusion and the block being defined. An entity with a value
    // that is not a number is taken as lying in the drawing's plane (it is
    // refused for that value, which its plane may be made of).
    // Entities on a layer that is off or frozen, or made invisible, are
    // hidden in every drawing program: they are not the drawing's either.
    enum class Placement { Model, Mirrored, PaperSpace, OffPlane, BlockDefinition, OffLayer, FrozenLayer, Invisible };
    Placement placement(bool planar, const DXFObjectFacts* facts);
    // How the current entity's layer hides it: OffLayer, FrozenLayer, or
    // Model when it does not.
    Placement layerPlacement();
    // Inside the definition of a block other than a layout's.
    bool inBlockDefinition() const;
    // True when the entity is kept; otherwise it is counted under its kind.
    bool keep(Placement where, const char* kind);
    QString leftOutLines() const;
    // The lines of the callbacks of kinds the import does not read.
    QString unsupportedKindLines() const;

    DXFEntityList* _list;
    int* _units;
    QMap<QString, unsigned int> _implemented;
    QMap<QString, unsigned int> _unimplemented;
    DXFSpline* _spline = nullptr;
    std::unique_ptr<DXFPolylineBuilder> _builder;
    // The block being defined is another than a layout's, decided once at
    // its start rather than for every entity in it.
    bool _definingBlock = false;
    bool _paperSpaceBlock = false;
    bool _truncated = false;
    long long _afterEofLine = 0;
    const DXFByteCheck* _check = nullptr;
    long long _ordinals[DXFByteCheck::KindCount] = {};
    size_t _factIndex[DXFByteCheck::KindCount] = {};
    size_t _polylineIndex = 0;
    // Entities kept although the file disagrees, and entities refused for a
    // value, with what to say.
    struct Note
    {
        const DXFEntity* entity;
        QString text;
    };
    QList<Note> _notes;
    QList<Note> _badNumbers;
    // Entities read but left out, by kind.
    QMap<QString, int> _paperSpace;
    QMap<QString, int> _offPlane;
    QMap<QString, int> _offLayer;
    QMap<QString, int> _frozenLayer;
    QMap<QString, int> _invisible;
    // The layers by case-folded name: bit 1 frozen, bit 2 off; and the
    // names (as the file has them) of the layers that hid entities.
    QHash<QString, int> _layerStates;
    QStringList _offLayerNames;
    QStringList _frozenLayerNames;
    // References in model space, by block name.
    QMap<QString, int> _inserts;
    // Vertices that belong to no polyline, with their lines where the
    // walk knew them (0: not known).
    QList<long long> _orphanVertices;
    QList<const DXFEntity*> _fitPointSplines;
};

} // namespace dxf
