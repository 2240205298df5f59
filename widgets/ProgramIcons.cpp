#include "widgets/ProgramIcons.h"

#include <QtGlobal>

// From the global namespace, as the resource compiler asks.
static void initProgramIcons()
{
    Q_INIT_RESOURCE(program_icons);
}

void loadProgramIcons()
{
    static const bool loaded = (initProgramIcons(), true);
    (void)loaded;
}
