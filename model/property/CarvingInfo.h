#pragma once
// The plain record through which the window and a board talk about the
// selected carvings. It travels both ways: the board fills one from its
// selection for the property panel (readback), and every property edit or
// carving command of the window fills one and hands it to the board (edit).
//
// For each property: `...Enabled` (readback only) says the property applies
// to the selection; `...Set` says, when editing, "apply this", and when
// reading back, "the selection shares the value below"; `...Mixed` (the four
// check-box properties) says the selection disagrees (then `...Set` is true
// and the value false); `...Toggle` (edit only) flips each carving's own
// state. Commands have only `...Enabled` and `...Set`.
//
// Lengths are in board cells unless stated. The record owns nothing: the bit
// pointers refer to bits owned elsewhere. Every value starts at zero (or
// false); keepAspect starts true and sweepCorner at -1.
#include "foundation/math/Dim.h"
#include "foundation/math/Segment.h"
#include <cstdint>

class Bit;

struct CarvingInfo
{
    bool widthEnabled = false, widthSet = false;
    Dim width = 0;
    bool heightEnabled = false, heightSet = false;
    Dim height = 0;
    // The cut depth, or the user tab depth of carvings whose tab profile is
    // 2 or more.
    bool depthEnabled = false, depthSet = false;
    Dim depth = 0;
    bool piercedEnabled = false, piercedSet = false, pierced = false, piercedMixed = false;
    bool flattenEnabled = false, flattenSet = false, flatten = false, flattenMixed = false;
    bool conformEnabled = false, conformSet = false, conform = false, conformMixed = false;
    bool insetEnabled = false, insetSet = false;
    Dim inset = 0;
    bool cutMaxPassDepthEnabled = false, cutMaxPassDepthSet = false;
    Dim cutMaxPassDepth = 0;
    bool routMaxPassDepthEnabled = false, routMaxPassDepthSet = false;
    Dim routMaxPassDepth = 0;
    // The cut's rise: a percentage, or a length when riseIsDimension.
    bool riseEnabled = false, riseSet = false;
    Dim rise = 0;
    bool riseIsDimension = false;
    // Whole degrees.
    bool angleEnabled = false, angleSet = false;
    int angle = 0;
    bool cutOutEnabled = false, cutOutSet = false, cutOut = false;
    bool invertEnabled = false, invertSet = false, invert = false;
    bool hideEnabled = false, hideSet = false, hide = false;
    bool placeTabEnabled = false, placeTabSet = false;
    Dim tabWidth = 0, tabHeight = 0, tabDepth = 0;
    int tabProfile = 0;
    bool clipTypeEnabled = false, clipTypeSet = false;
    int clipType = 0;
    bool reverseProfileEnabled = false, reverseProfileSet = false, reverseProfile = false,
         reverseProfileToggle = false;
    bool reverseBitEnabled = false, reverseBitSet = false, reverseBit = false, reverseBitToggle = false;
    bool bitEnabled = false, bitSet = false;
    Bit* bit = nullptr;
    bool cutBitEnabled = false, cutBitSet = false;
    Bit* cutBit = nullptr;
    bool profileEnabled = false, profileSet = false;
    int profile = 0;
    bool pathOffsetEnabled = false, pathOffsetSet = false;
    // Carried, never acted on by the board.
    bool centerlineSet = false;
    // Edit only: the length box was edited while it showed the offset
    // distance (carried, never acted on by the board).
    bool pathOffsetDistanceSet = false;
    Dim pathOffsetDistance = 0;
    // The length of an outline that is one straight segment.
    bool lengthEnabled = false, lengthSet = false;
    Dim length = 0;
    // The outline's radius, or the cut's diameter when radiusIsDiameter.
    bool radiusEnabled = false, radiusSet = false;
    Dim radius = 0;
    bool radiusIsDiameter = false;
    // Degrees to turn by (the commands send 180, 90 and -90).
    bool rotateEnabled = false, rotateSet = false;
    int rotateBy = 0;
    bool hCenterEnabled = false, hCenterSet = false, hCenter = false;
    bool vCenterEnabled = false, vCenterSet = false, vCenter = false;
    bool mirrorHEnabled = false, mirrorHSet = false, mirrorH = false;
    bool mirrorVEnabled = false, mirrorVSet = false, mirrorV = false;
    bool mirrorBothEnabled = false, mirrorBothSet = false, mirrorBoth = false;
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
    bool cutSizeSet = false;
    int cutSize = 0;
    bool featherFlipEnabled = false, featherFlipToggle = false;
    bool minTabsEnabled = false, minTabsSet = false;
    uint16_t minTabs = 0;
    bool tabSpacingEnabled = false, tabSpacingSet = false;
    uint16_t tabSpacing = 0;
    bool tabHeightKindEnabled = false, tabHeightKindSet = false;
    int tabHeightKind = 0;
    bool copyOffsetEnabled = false, copyOffsetSet = false;
    bool deleteEnabled = false;
    bool mergeTypeEnabled = false, mergeTypeSet = false;
    int mergeType = 0;
    // 0 to 100 (the commands send 0, 25, 50, 75, 100).
    bool optLevelEnabled = false, optLevelSet = false;
    int optLevel = 0;
    // Feather width in inches.
    bool featherEnabled = false, featherSet = false;
    float feather = 0;
    bool draftEnabled = false, draftSet = false;
    int draft = 0;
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
    bool tiltEnabled = false, tiltSet = false;
    bool tiltFallThrough = false;
    // Tilts in steps of the tilt dialog: degrees x tiltStepsPerDegree.
    int hTilt = 0, vTilt = 0;
    bool vectorGroupEnabled = false;
    QelMath::FilletType pathOffsetFillet = QelMath::Corner;
    bool decorateEnabled = false, decorateSet = false;
    bool removeDecorationEnabled = false, removeDecorationSet = false;
    bool envelopeEnabled = false, envelopeSet = false;
    bool floorFeatherEnabled = false, floorFeatherSet = false, floorFeather = false,
         floorFeatherMixed = false;
    bool trajectoryEnabled = false, trajectorySet = false;
    bool bicubicPatchEnabled = false, bicubicPatchSet = false;
    bool keepAspect = true;

    // Tilt-dialog steps per degree.
    static constexpr double tiltStepsPerDegree = 5.0;
};
