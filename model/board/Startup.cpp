/*
 * Registers the standard bits, then the kinds of generated surface.
 */
#include "model/board/Startup.h"
#include "bits/StandardBits.h"
#include "model/generated/GeneratedSurfaces.h"

void initModel()
{
    initStandardBits();
    GeneratedSurface::registerKinds();
}
