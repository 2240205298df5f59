#include "foundation/settings/Version.h"
#include "foundation/settings/QelSettings.h"

bool Version::isBeta()
{
    // The domain is probed when the store is first opened.
    QelSettings::domain();
    return QelSettings::isBeta();
}
