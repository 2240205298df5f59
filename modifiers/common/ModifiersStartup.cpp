#include "modifiers/common/ModifiersStartup.h"

#include "model/board/CarvingNode.h"
#include "modifiers/centerline/CenterlinePointPath.h"
#include "modifiers/vectorgroup/VectorGroupData.h"

void initModifiers()
{
    static const bool done = [] {
        CenterlinePointPath::install();
        VectorGroupRegions::factory() = [] { return new VectorGroupData; };
        return true;
    }();
    (void)done;
}
