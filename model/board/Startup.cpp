#include "model/board/Startup.h"
#include "model/surface/GeneratedSurfaces.h"
#include "relief/bits/StandardBits.h"

void initModel()
{
    initStandardBits();
    GeneratedSurface::registerKinds();
}
