/*
 * Moves the preferences between their struct and the settings store: reading lays checked stored
 * values over a copy of the live state, and writing stores the struct, with the cache size turned
 * into bytes.
 */
#include "model/settings/Preferences.h"

#include <QSettings>

namespace {

// A stored choice; anything but a whole number in its range (the store is a
// text file anyone can edit) reads as the default.
int readInt(const QSettings& store, const char* key, int fallback, int low, int high)
{
    bool ok = false;
    const int v = store.value(QLatin1String(key)).toInt(&ok);
    // toInt gives 0 for text that is no number, and 0 lies within the range of ambient, so ok has
    // to be asked as well.
    return ok && v >= low && v <= high ? v : fallback;
}

bool readBool(const QSettings& store, const char* key, bool fallback)
{
    const QVariant v = store.value(QLatin1String(key));
    return v.isValid() ? v.toBool() : fallback;
}

} // namespace

Preferences Preferences::read(const QSettings& store, const Preferences& live)
{
    // Starting from live carries start wizard, cache size, units and dock through; the lines below
    // overwrite the other five.
    Preferences p = live;
    p.resetTool = readBool(store, resetToolKey, true);
    p.ambient = readInt(store, ambientKey, 2, 0, 4);
    p.lightPos = readInt(store, lightPosKey, TopLeft, TopLeft, BottomRight);
    p.perspective = readInt(store, perspectiveKey, 3, 1, 5);
    p.hwAccel = readInt(store, hwAccelKey, AccelAuto, AccelAuto, AccelOff);
    return p;
}

void Preferences::write(QSettings& store) const
{
    store.setValue(QLatin1String(resetToolKey), resetTool);
    store.setValue(QLatin1String(startWizardKey), startWizard);
    // The product is an int, which holds up to 2047 MB; 1000 MB gives 1048576000.
    store.setValue(QLatin1String(renderCacheKey), renderCacheMB * 1048576);
    store.setValue(QLatin1String(standardKey), standard);
    store.setValue(QLatin1String(ambientKey), ambient);
    store.setValue(QLatin1String(lightPosKey), lightPos);
    store.setValue(QLatin1String(perspectiveKey), perspective);
    store.setValue(QLatin1String(hwAccelKey), hwAccel);
    if (dock != NoDock)
        store.setValue(QLatin1String(dockKey), dock);
}
