#pragma once
// The user's program-wide choices as the preferences dialog shows them, and
// where each is stored. Some are read from the settings store; the others
// are the running program's own state (start wizard, cache size, units,
// dock), which the caller hands in. Writing stores every one of them.
#include <QString>

class QSettings;

struct Preferences
{
    // Light directions, the items of the direction list in order.
    enum LightPos { TopLeft = 0, TopCenter, TopRight, CenterRight, CenterLeft, BottomLeft, BottomCenter,
                    BottomRight };
    enum HwAccel { AccelAuto = 0, AccelOn = 1, AccelOff = 2 };
    // Where the profile editor docks; NoDock leaves the stored value alone.
    enum Dock { DockLast = 0, DockTop = 1, DockBottom = 2, DockFloating = 3, NoDock = -1 };

    static constexpr const char* resetToolKey = "/state/general/resetTool";
    static constexpr const char* startWizardKey = "/startwizard/startup";
    static constexpr const char* renderCacheKey = "/state/general/renderCache";
    static constexpr const char* standardKey = "/state/general/standard";
    static constexpr const char* ambientKey = "/state/view/ambient";
    static constexpr const char* lightPosKey = "/state/view/pos";
    static constexpr const char* perspectiveKey = "/state/view/perspective";
    static constexpr const char* hwAccelKey = "/state/view/hwAccel";
    static constexpr const char* dockKey = "/state/profile/dockPreference";

    bool resetTool = true;
    bool startWizard = true;
    int renderCacheMB = 16; // megabytes; stored in bytes
    bool standard = true;   // inches for new boards
    int ambient = 2;        // 0 to 4
    int lightPos = TopLeft; // 0 to 7
    int perspective = 3;    // 1 to 5
    int hwAccel = AccelAuto;
    int dock = DockLast;

    // The values to show: the keys of the store (with their defaults) for
    // reset tool, ambient, light, perspective and acceleration; the live
    // state for the rest.
    static Preferences read(const QSettings& store, const Preferences& live);
    // Writes every key; a dock of NoDock is not written.
    void write(QSettings& store) const;
    // A changed acceleration choice only takes effect at the next start.
    bool needsRestart(const Preferences& before) const { return hwAccel != before.hwAccel; }

    bool operator==(const Preferences&) const = default;
};
