#include "model/board/Startup.h"
#include "bits/StandardBits.h"
#include "model/surface/GeneratedSurfaces.h"

void initModel()
{
    initStandardBits();
    GeneratedSurface::registerKinds();
}
