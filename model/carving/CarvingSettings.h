#pragma once
// What a carving keeps in its record (CarvingRecord writes and reads it):
// its kind, pattern and surface, its placement and settings, and the texts
// of its key and reserved fields. A Carving is one of these with its
// outline, cut, family links and work state around it; the fields are
// reached on the carving itself (c->feather).
#include "foundation/io/Base32.h"
#include "foundation/math/Dim.h"
#include "geometry/vertex/Vertex.h"
#include "relief/pattern/Pattern.h"
#include "relief/surface/Surface.h"
#include <QString>
#include <QStringList>
#include <cstdint>

struct CarvingSettings
{
    enum Type : int32_t {
        ReliefPattern = 1,
        VectorOutline = 2,
        Circle = 3,
        EdgeRout = 4,
        DrillHole = 5,
        PathCarving = 6,
        Keyhole = 7,
    };
    typedef int DraftLevel;
    typedef int CutSize;
    typedef int TabProfile;

    // The kind and what it carves.
    Type type = VectorOutline;
    Pattern pattern;
    bool region = false;
    // The generated surface of a region (shared; an empty one by default).
    QelPtr<Surface> surface{new Surface()};

    // Placement: angle in degrees, flips, centring, and which copy of its
    // master it is.
    int angle = 0;
    bool hFlipped = false, vFlipped = false;
    bool vCentered = false, hCentered = false;
    MirrorType mirrorType = MirrorNone;

    // The outline and the relief.
    bool autoClose = false;
    bool inverted = false;
    int feather = 0;
    bool featherFlip = false, floorFeather = true;
    DraftLevel draftLevel = 0;
    int optLevel = 0;
    bool decorated = false;
    bool flattened = false;
    float hTilt = 0, vTilt = 0;
    bool tiltMaskFallThrough = false;

    // Cutting out and its tabs.
    bool cutOut = false, cutInner = true, cutHidden = false;
    CutSize cutSize = 0;
    TabProfile tabProfile = 1;
    Dim tabWidth = 0, tabHeight = 0, tabDepth = 0;

    // The key text (it seeds the record's scrambler) and the reserved fields.
    QString keyText;
    Base32 reservedId;
    QStringList reservedTexts;
};
