#pragma once
// Every record magic of the system and the highest version each writes and
// reads, in one place so that writers and readers agree.
#include <cstdint>

namespace Magic {

// Records opened by writeMagic (u16 magic, u16 version).
inline constexpr unsigned short Bit = 0x15B2;
inline constexpr unsigned short Board = 0x1E58;
inline constexpr unsigned short ConsVar = 0x22E4;
inline constexpr unsigned short Constraint = 0x3038;        // "08"
inline constexpr unsigned short Vertex = 0x38E9;
inline constexpr unsigned short EditObj = 0x3994;           // pattern-editor artwork object
inline constexpr unsigned short DXFBoard = 0x4244;          // "BD"
inline constexpr unsigned short DXFBezierSpline = 0x4253;   // "BS"
inline constexpr unsigned short DXFCircularArc = 0x4341;    // "CA"
inline constexpr unsigned short DXFCreateGroupEvent = 0x4347; // "CG"
inline constexpr unsigned short DXFContainer = 0x434E;      // "CN"
inline constexpr unsigned short DXFControlPoint = 0x4350;   // "CP"
inline constexpr unsigned short DXFCreateShapeEvent = 0x4353; // "CS"
inline constexpr unsigned short DXFChangeUnitsEvent = 0x4355; // "CU"
inline constexpr unsigned short DXFDeleteGroupEvent = 0x4447; // "DG"
inline constexpr unsigned short DXFDeleteShapeEvent = 0x4453; // "DS"
inline constexpr unsigned short DXFDummyEvent = 0x4455;     // "DU"
inline constexpr unsigned short DXFModel = 0x4458;          // "DX"
inline constexpr unsigned short DXFEllipse = 0x454C;        // "EL"
inline constexpr unsigned short DXFEntity = 0x454E;         // "EN"
inline constexpr unsigned short DXFEntityList = 0x4554;     // "ET"
inline constexpr unsigned short DXFGroup = 0x4752;          // "GR"
inline constexpr unsigned short Pattern = 0x47FE;
inline constexpr unsigned short ConstraintList = 0x4A88;
inline constexpr unsigned short DXFLine = 0x4C49;           // "LI", entity kind
inline constexpr unsigned short DXFList = 0x4C49;           // "LI", item kind
inline constexpr unsigned short DXFModelItem = 0x4D49;      // "MI"
inline constexpr unsigned short DXFPolyline = 0x504C;       // "PL", read dispatch only
inline constexpr unsigned short DXFRootItem = 0x5249;       // "RI"
inline constexpr unsigned short DXFScaleEvent = 0x5343;     // "SC"
inline constexpr unsigned short SplineData = 0x5344;        // "SD"
inline constexpr unsigned short DXFSelectionEvent = 0x5345; // "SE"
inline constexpr unsigned short DXFShape = 0x5348;          // "SH"
inline constexpr unsigned short SplineList = 0x534C;        // "SL"
inline constexpr unsigned short DXFSpline = 0x5350;         // "SP"
inline constexpr unsigned short DXFCreateBoardEvent = 0x5543; // "UC"
inline constexpr unsigned short DXFDeleteBoardEvent = 0x5544; // "UD"
inline constexpr unsigned short DXFUndoEvent = 0x5545;      // "UE"
inline constexpr unsigned short DXFFlipEvent = 0x5546;      // "UF"
inline constexpr unsigned short DXFMoveEvent = 0x554D;      // "UM"
inline constexpr unsigned short DXFUndo = 0x554E;           // "UN"
inline constexpr unsigned short DXFRotateEvent = 0x5552;    // "UR"
inline constexpr unsigned short DXFReparentItemEvent = 0x5554; // "UT"
inline constexpr unsigned short DXFResizeBoardEvent = 0x555A; // "UZ"
inline constexpr unsigned short Carving = 0x637D;
inline constexpr unsigned short VectorGroupData = 0x6764;   // "gd"
inline constexpr unsigned short Material = 0x6D61;          // "ma"
inline constexpr unsigned short OldConstraint = 0x6EE3;     // inside boards of version 1 or less
inline constexpr unsigned short CarvingVectorGroup = 0x7667; // "vg"
inline constexpr unsigned short CarvingGroup = 0x7722;
inline constexpr unsigned short CanvasEdit = 0x7723;
inline constexpr unsigned short PatternData = 0x774F;       // "wO"
inline constexpr unsigned short Cut = 0x7E66;
inline constexpr unsigned short Surface = 0x8823;

// Records whose heads are two u32: four letters and a version.
constexpr int fourCC(char a, char b, char c, char d)
{
    return int((uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) |
               (uint32_t(uint8_t(c)) << 8) | uint32_t(uint8_t(d)));
}
inline constexpr int Tran = fourCC('T', 'r', 'a', 'n');
inline constexpr int StlShape = fourCC('S', 'T', 'L', 's');
inline constexpr int StlWorkspace = fourCC('S', 'T', 'L', 'w');
inline constexpr int StlSliceItem = fourCC('I', 't', 'e', 'm');
inline constexpr int StlDragListView = fourCC('S', 'T', 'L', 'v');

// The marker that opens a stored length; a value marker, not a record.
inline constexpr unsigned short DimMarker = 0x7FFF;

} // namespace Magic

// Versions written today and the highest each reader accepts.
namespace MagicVersion {
inline constexpr unsigned short Bit = 1;
inline constexpr unsigned short Board = 18;
inline constexpr unsigned short ConsVar = 1;
inline constexpr unsigned short Constraint = 1;
inline constexpr unsigned short Vertex = 8;
inline constexpr unsigned short EditObj = 1;
inline constexpr unsigned short DXFCircularArc = 2;
inline constexpr unsigned short DXFFlipEvent = 2;
inline constexpr unsigned short DXFDefault = 1; // every other DXF record
inline constexpr unsigned short Pattern = 2;
inline constexpr unsigned short ConstraintList = 1;
inline constexpr unsigned short SplineData = 3;
inline constexpr unsigned short SplineList = 2;
inline constexpr unsigned short Carving = 9;
inline constexpr unsigned short VectorGroupData = 1;
inline constexpr unsigned short Material = 1;
inline constexpr unsigned short OldConstraint = 2; // read only
inline constexpr unsigned short CarvingVectorGroup = 1;
inline constexpr unsigned short CarvingGroup = 1;
inline constexpr unsigned short CanvasEdit = 2;
inline constexpr unsigned short PatternData = 8;
inline constexpr unsigned short PatternDataOlder = 7; // written when a caller asks
inline constexpr unsigned short Cut = 3;
inline constexpr unsigned short Surface = 3;
inline constexpr int Tran = 1;
inline constexpr int StlShape = 1;
inline constexpr int StlWorkspace = 2;
inline constexpr int StlSliceItem = 2;
inline constexpr int StlDragListView = 1;
} // namespace MagicVersion
