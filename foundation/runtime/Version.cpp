#include "foundation/runtime/Version.h"
#include "foundation/runtime/QelSettings.h"

bool Version::isBeta()
{
    // The domain is probed when the store is first opened.
    QelSettings::domain();
    return QelSettings::isBeta();
}
