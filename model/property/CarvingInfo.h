#pragma once
// The plain record through which the window and a board talk about the
// selected carvings. It travels both ways: the board fills one from its
// selection for the property panel (readback), and every property edit or
// carving command of the window fills one and hands it to the board (edit).
//
// For each property: `...Enabled` (readback only) says the property applies
// to the selection. The optional value says, when editing, "apply this",
// and when reading back, "the selection shares this value"; empty, it says
// "leave it" or "the selection differs". `...Mixed` (the four check-box
// properties) says the selection disagrees (then the value holds false);
// `...Toggle` (edit only) flips each carving's own state. Commands have
// `...Enabled` and a plain `...Set` flag ("do it"). Cut-out, hidden cut-out,
// the centrings, region, profile reversal and the surface kind keep a flag
// and a value apart: the value is read even where the flag is off.
//
// Lengths are in board cells unless stated. The record owns nothing: the bit
// pointers refer to bits owned elsewhere. Every flag starts false and every
// value empty (a plain value at zero); keepAspect starts true and
// sweepCorner at -1.
#include "foundation/math/Dim.h"
#include "foundation/math/Segment.h"
#include <cstdint>
#include <optional>

class Bit;

// The records CarvingInfo carries in optional values. They stand outside it
// so that they are complete (default member initialisers included) where
// the optional members are declared: a nested struct's initialisers are
// only parsed once the enclosing class is complete, and clang then finds
// the nested type not default-constructible inside it.
//
// The tabs a carving places: sizes in cells, the tab profile.
struct CarvingTabPlacement
{
    Dim width = 0, height = 0, depth = 0;
    int profile = 0;
};
// Tilts in steps of the tilt dialog: degrees x tiltStepsPerDegree.
struct CarvingTiltAngles
{
    int hTilt = 0, vTilt = 0;
    bool fallThrough = false;
};
struct CarvingPathOffset
{
    Dim distance = 0;
    QelMath::FilletType fillet = QelMath::Corner;
};

struct CarvingInfo
{
    using TabPlacement = CarvingTabPlacement;
    using TiltAngles = CarvingTiltAngles;
    using PathOffset = CarvingPathOffset;

    bool widthEnabled = false;
    std::optional<Dim> width;
    bool heightEnabled = false;
    std::optional<Dim> height;
    // The cut depth, or the user tab depth of carvings whose tab profile is
    // 2 or more.
    bool depthEnabled = false;
    std::optional<Dim> depth;
    bool piercedEnabled = false, piercedMixed = false;
    std::optional<bool> pierced;
    bool flattenEnabled = false, flattenMixed = false;
    std::optional<bool> flatten;
    bool conformEnabled = false, conformMixed = false;
    std::optional<bool> conform;
    bool insetEnabled = false;
    std::optional<Dim> inset;
    bool cutMaxPassDepthEnabled = false;
    std::optional<Dim> cutMaxPassDepth;
    bool routMaxPassDepthEnabled = false;
    std::optional<Dim> routMaxPassDepth;
    // The cut's rise: a percentage, or a length when riseIsDimension.
    bool riseEnabled = false;
    std::optional<Dim> rise;
    bool riseIsDimension = false;
    // Whole degrees.
    bool angleEnabled = false;
    std::optional<int> angle;
    bool cutOutEnabled = false, cutOutSet = false, cutOut = false;
    bool invertEnabled = false;
    std::optional<bool> invert;
    bool hideEnabled = false;
    std::optional<bool> hide;
    bool placeTabEnabled = false;
    std::optional<TabPlacement> placeTab;
    bool clipTypeEnabled = false;
    std::optional<int> clipType;
    bool reverseProfileEnabled = false, reverseProfileSet = false, reverseProfile = false,
         reverseProfileToggle = false;
    bool reverseBitEnabled = false, reverseBitToggle = false;
    std::optional<bool> reverseBit;
    bool bitEnabled = false;
    std::optional<Bit*> bit;
    bool cutBitEnabled = false;
    std::optional<Bit*> cutBit;
    bool profileEnabled = false;
    std::optional<int> profile;
    bool pathOffsetEnabled = false;
    std::optional<PathOffset> pathOffset;
    // Carried, never acted on by the board.
    bool centerlineSet = false;
    // Edit only: the length box was edited while it showed the offset
    // distance (carried, never acted on by the board).
    bool pathOffsetDistanceSet = false;
    // The length of an outline that is one straight segment.
    bool lengthEnabled = false;
    std::optional<Dim> length;
    // The outline's radius, or the cut's diameter when radiusIsDiameter.
    bool radiusEnabled = false;
    std::optional<Dim> radius;
    bool radiusIsDiameter = false;
    // Degrees to turn by (the commands send 180, 90 and -90).
    bool rotateEnabled = false;
    std::optional<int> rotateBy;
    bool hCenterEnabled = false, hCenterSet = false, hCenter = false;
    bool vCenterEnabled = false, vCenterSet = false, vCenter = false;
    bool mirrorHEnabled = false;
    std::optional<bool> mirrorH;
    bool mirrorVEnabled = false;
    std::optional<bool> mirrorV;
    bool mirrorBothEnabled = false;
    std::optional<bool> mirrorBoth;
    bool alignBottomsEnabled = false, alignBottomsSet = false;
    bool alignTopsEnabled = false, alignTopsSet = false;
    bool alignLeftsEnabled = false, alignLeftsSet = false;
    bool alignRightsEnabled = false, alignRightsSet = false;
    bool alignHorizMidsEnabled = false, alignHorizMidsSet = false;
    bool alignVertMidsEnabled = false, alignVertMidsSet = false;
    bool centerGroupHorizEnabled = false, centerGroupHorizSet = false;
    bool centerGroupVertEnabled = false, centerGroupVertSet = false;
    bool flipHEnabled = false, flipHSet = false;
    bool flipVEnabled = false, flipVSet = false;
    bool editTextEnabled = false;
    bool moveToTopEnabled = false, moveToTopSet = false;
    bool moveToBottomEnabled = false, moveToBottomSet = false;
    bool cutHiddenSet = false, cutHidden = false;
    bool cutInnerToggle = false;
    std::optional<int> cutSize;
    bool featherFlipEnabled = false, featherFlipToggle = false;
    bool minTabsEnabled = false;
    std::optional<uint16_t> minTabs;
    bool tabSpacingEnabled = false;
    std::optional<uint16_t> tabSpacing;
    bool tabHeightKindEnabled = false;
    std::optional<int> tabHeightKind;
    bool copyOffsetEnabled = false, copyOffsetSet = false;
    bool deleteEnabled = false;
    bool mergeTypeEnabled = false;
    std::optional<int> mergeType;
    // 0 to 100 (the commands send 0, 25, 50, 75, 100).
    bool optLevelEnabled = false;
    std::optional<int> optLevel;
    // Feather width in inches.
    bool featherEnabled = false;
    std::optional<float> feather;
    bool draftEnabled = false;
    std::optional<int> draft;
    bool regionEnabled = false, regionSet = false, region = false;
    bool puffEnabled = false;
    bool surfaceEnabled = false;
    // Surface kinds: 0 none, 1 contour, 2 texture, 3 extrude, 4 revolve,
    // 5 sweep corner, 6 sweep round, 7 puff, 8 sweep rail, 9 material.
    bool surfaceSet = false;
    int surfaceKind = 0;
    bool extrudeEnabled = false, extrudeSet = false, extrude = false;
    bool revolveEnabled = false, revolveSet = false, revolve = false;
    bool sweepEnabled = false, sweepSet = false;
    int sweepCorner = -1;
    bool sweepRailEnabled = false;
    bool outlineEnabled = false;
    bool editEnabled = false;
    bool groupEnabled = false;
    bool makePatternEnabled = false, makePatternSet = false;
    bool tiltEnabled = false;
    std::optional<TiltAngles> tilt;
    bool vectorGroupEnabled = false;
    bool decorateEnabled = false, decorateSet = false;
    bool removeDecorationEnabled = false, removeDecorationSet = false;
    bool envelopeEnabled = false, envelopeSet = false;
    bool floorFeatherEnabled = false, floorFeatherMixed = false;
    std::optional<bool> floorFeather;
    bool trajectoryEnabled = false, trajectorySet = false;
    bool bicubicPatchEnabled = false, bicubicPatchSet = false;
    bool keepAspect = true;

    // Tilt-dialog steps per degree.
    static constexpr double tiltStepsPerDegree = 5.0;
};
