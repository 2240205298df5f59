// The preferences and their keys: a first start, what comes from the store
// and what from the running program, what is written back.
#include "model/settings/Preferences.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test gets its own ini file in a temporary directory. The order of the members matters: dir
// is made before settings needs its path and, as members are destroyed in reverse, outlives
// settings, which may still write its file when it is destroyed.
struct Store
{
    QTemporaryDir dir;
    QSettings settings{dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat};
};

} // namespace

// With an empty store, five of the values come from the fallbacks in read() and the other four
// from the struct's own initialisers, so this checks both places.
TEST(Preferences, AFirstStartShowsTheDefaults)
{
    Store s;
    const Preferences p = Preferences::read(s.settings, Preferences());
    EXPECT_TRUE(p.resetTool);
    EXPECT_TRUE(p.startWizard);
    EXPECT_TRUE(p.standard);
    EXPECT_EQ(p.renderCacheMB, 16);
    EXPECT_EQ(p.ambient, 2);
    EXPECT_EQ(p.lightPos, Preferences::TopLeft);
    EXPECT_EQ(p.perspective, 3);
    EXPECT_EQ(p.hwAccel, Preferences::AccelAuto);
    EXPECT_EQ(p.dock, Preferences::DockLast);
}

TEST(Preferences, StoredKeysAndLiveStateMeet)
{
    Store s;
    s.settings.setValue(QStringLiteral("/state/general/resetTool"), false);
    s.settings.setValue(QStringLiteral("/state/view/ambient"), 4);
    s.settings.setValue(QStringLiteral("/state/view/pos"), 6);
    s.settings.setValue(QStringLiteral("/state/view/perspective"), 1);
    s.settings.setValue(QStringLiteral("/state/view/hwAccel"), 2);
    // These come from the program, whatever the store holds.
    s.settings.setValue(QStringLiteral("/startwizard/startup"), true);
    s.settings.setValue(QStringLiteral("/state/general/standard"), true);
    // Each live value differs from its default, so a field that read() did not carry over would
    // show.
    Preferences live;
    live.startWizard = false;
    live.standard = false;
    live.renderCacheMB = 40;
    live.dock = Preferences::DockBottom;
    const Preferences p = Preferences::read(s.settings, live);
    EXPECT_FALSE(p.resetTool);
    EXPECT_EQ(p.ambient, 4);
    EXPECT_EQ(p.lightPos, Preferences::BottomCenter);
    EXPECT_EQ(p.perspective, 1);
    EXPECT_EQ(p.hwAccel, Preferences::AccelOff);
    EXPECT_FALSE(p.startWizard);
    EXPECT_FALSE(p.standard);
    EXPECT_EQ(p.renderCacheMB, 40);
    EXPECT_EQ(p.dock, Preferences::DockBottom);
}

TEST(Preferences, StoredValuesOutOfRangeReadAsTheDefaults)
{
    // The store is a text file: a light direction of 9 would index past the
    // eight directions of the views.
    const struct
    {
        // The values are text, as an ini file holds them. Ambient 5 and light 9 lie above their
        // ranges, perspective 0 and acceleration -1 below theirs. The reset tool's false is valid
        // and must still be read, so one bad key does not spoil the others.
        const char* key;
        const char* value;
    } stored[] = {{"/state/view/ambient", "5"}, {"/state/view/pos", "9"}, {"/state/view/perspective", "0"},
                  {"/state/view/hwAccel", "-1"}, {"/state/general/resetTool", "false"}};
    Store s;
    for (const auto& v : stored)
        s.settings.setValue(QLatin1String(v.key), QLatin1String(v.value));
    Preferences p = Preferences::read(s.settings, Preferences());
    EXPECT_EQ(p.ambient, 2);
    EXPECT_EQ(p.lightPos, 0);
    EXPECT_EQ(p.perspective, 3);
    EXPECT_EQ(p.hwAccel, 0);
    EXPECT_FALSE(p.resetTool);
    // Here the conversion to a number fails, whereas the 9 above converted and failed on the
    // range. Ambient 4 is the top of its range and must be taken.
    s.settings.setValue(QStringLiteral("/state/view/pos"), QStringLiteral("three"));
    s.settings.setValue(QStringLiteral("/state/view/ambient"), 4);
    p = Preferences::read(s.settings, Preferences());
    EXPECT_EQ(p.lightPos, 0);
    EXPECT_EQ(p.ambient, 4);
}

TEST(Preferences, WritesEveryKey)
{
    Store s;
    Preferences p;
    p.resetTool = false;
    p.renderCacheMB = 0;
    p.hwAccel = Preferences::AccelOff;
    p.dock = Preferences::DockFloating;
    // CenterLeft is the fifth item of the list, so it is stored as 4.
    p.lightPos = Preferences::CenterLeft;
    p.write(s.settings);
    EXPECT_EQ(s.settings.value(QStringLiteral("/state/general/resetTool")).toBool(), false);
    EXPECT_EQ(s.settings.value(QStringLiteral("/startwizard/startup")).toBool(), true);
    EXPECT_EQ(s.settings.value(QStringLiteral("/state/general/renderCache")).toInt(), 0); // 0 MB is 0 bytes
    EXPECT_EQ(s.settings.value(QStringLiteral("/state/general/standard")).toBool(), true);
    EXPECT_EQ(s.settings.value(QStringLiteral("/state/view/ambient")).toInt(), 2);
    EXPECT_EQ(s.settings.value(QStringLiteral("/state/view/pos")).toInt(), 4);
    EXPECT_EQ(s.settings.value(QStringLiteral("/state/view/perspective")).toInt(), 3);
    EXPECT_EQ(s.settings.value(QStringLiteral("/state/view/hwAccel")).toInt(), 2);
    EXPECT_EQ(s.settings.value(QStringLiteral("/state/profile/dockPreference")).toInt(), 3);

    p.renderCacheMB = 1000; // the largest the field takes, in bytes
    // The second write goes to the same store, so the 3 of DockFloating from the first write is
    // what must survive it.
    p.dock = Preferences::NoDock;
    p.write(s.settings);
    EXPECT_EQ(s.settings.value(QStringLiteral("/state/general/renderCache")).toLongLong(), 1048576000LL);
    EXPECT_EQ(s.settings.value(QStringLiteral("/state/profile/dockPreference")).toInt(), 3); // left alone

    // Only a changed acceleration needs a new start.
    Preferences before;
    Preferences after = before;
    after.ambient = 0;
    EXPECT_FALSE(after.needsRestart(before));
    // The choices themselves are compared, so going from automatic to on counts as a change.
    after.hwAccel = Preferences::AccelOn;
    EXPECT_TRUE(after.needsRestart(before));
}
