/*
 * Runs QelSettings against a throwaway home and settings folder, so the user's own files stay out
 * of play. The fixture redirects HOME and the INI path, then empties the static caches, because a
 * domain or library folder remembered from one test would otherwise leak into the next. The tests
 * follow the domain probe into the library folder, the remembered paths into the recent list, and
 * the default look through its cache. Several of them depend on when a value is first read, so the
 * order of their lines matters.
 */
#include "foundation/settings/QelSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include "tests/common/TestUtil.h"
#include <gtest/gtest.h>

namespace {

// Every test gets its own home folder and settings folder.
class QelSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_oldHome = qgetenv("HOME");
        m_home = m_dir.filePath(QStringLiteral("home"));
        QDir().mkpath(m_home);
        // QDir::homePath reads HOME on Unix, so this moves both the library folder and the
        // fallback of getLastDir.
        qputenv("HOME", QFile::encodeName(m_home));
        // Applies only to stores opened afterwards, and only to the user scope; the system scope
        // keeps its real location.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.filePath(QStringLiteral("config")));
        QelSettings::resetCaches();
        QelSettings::s_scope = 0;
    }
    void TearDown() override
    {
        qputenv("HOME", m_oldHome);
        // The cached library folder lies inside m_dir, which is deleted along with the fixture.
        QelSettings::resetCaches();
    }
    QString path(const QString& rel) const { return m_dir.filePath(rel); }
    // Makes the parent folders as well; an existing file is emptied.
    void touch(const QString& file)
    {
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    QTemporaryDir m_dir;
    QByteArray m_oldHome;
    QString m_home;
};

} // namespace

TEST_F(QelSettingsTest, ReleaseDomainAndLibraryFolder)
{
    QelSettings s;
    EXPECT_EQ(s.organizationName(), QStringLiteral("Tessellan/Ver3"));
    EXPECT_EQ(s.applicationName(), QStringLiteral("Reziz Ezodor"));
    EXPECT_FALSE(QelSettings::isBeta());
    EXPECT_EQ(QelSettings::libraryDir(), m_home + QStringLiteral("/Library/Tessellan"));
    EXPECT_TRUE(QDir(QelSettings::libraryDir()).exists());
}

// With "Library" blocked the first folder cannot be made; with "Library/Tessellan" blocked the
// first exists but the second cannot be made. Both must give the home folder itself.
TEST_F(QelSettingsTest, LibraryFolderFallsBackToHome)
{
    // A plain file where a folder should be cannot become that folder.
    for (const char* blocker : {"Library", "Library/Tessellan"}) {
        QDir(m_home).removeRecursively();
        QDir().mkpath(m_home);
        touch(m_home + QLatin1Char('/') + QLatin1String(blocker));
        // Without this the second round would only get back the answer cached in the first.
        QelSettings::resetCaches();
        EXPECT_EQ(QelSettings::libraryDir(), m_home) << blocker;
    }
}

TEST_F(QelSettingsTest, BetaFlagSelectsTheBetaDomainAndFolder)
{
    {
        // The inner block closes this store, which writes the flag out before the first
        // QelSettings triggers the probe.
        QSettings flag(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tessellan"),
                       QStringLiteral("Ver3"));
        // The key spells out the full version, so it must change together with the numbers in
        // Version.h.
        flag.setValue(QStringLiteral("version/3.102.12440"), true);
    }
    QelSettings s;
    EXPECT_EQ(s.organizationName(), QStringLiteral("Tessellan/Ver3_BETA"));
    EXPECT_TRUE(QelSettings::isBeta());
    EXPECT_TRUE(QelSettings::libraryDir().endsWith(QStringLiteral("TessellanInt")));
}

TEST_F(QelSettingsTest, ProjectsFeedTheRecentListButCollectionsDoNot)
{
    QelSettings s;
    // Succeeds without storing anything; the capital letters show that the extension is matched
    // regardless of case. The paths in this test need not exist, since setLastFile does not look
    // at the disk.
    EXPECT_TRUE(s.setLastFile(QFileInfo(QStringLiteral("/x/demo.MPN")), QelSettings::FileProject));
    EXPECT_TRUE(s.recentFilesList().isEmpty());
    EXPECT_TRUE(s.value(QStringLiteral("/startwizard/prev_path")).isNull());

    for (const char* name : {"a", "b", "c", "d", "e", "f"})
        ASSERT_TRUE(s.setLastFile(QFileInfo(QStringLiteral("/p/") + QLatin1String(name)), QelSettings::FileProject));
    auto names = [&] {
        QStringList out;
        for (const QString& p : s.recentFilesList())
            out << QFileInfo(p).fileName();
        return out.join(QLatin1Char(','));
    };
    // Six files went in and five are kept, newest first, so a has dropped off the end.
    EXPECT_EQ(names(), QStringLiteral("f,e,d,c,b"));
    ASSERT_TRUE(s.setLastFile(QFileInfo(QStringLiteral("/p/c")), QelSettings::FileProject));
    // Opening c again moves it to the front; the list stays at five and b is not pushed out.
    EXPECT_EQ(names(), QStringLiteral("c,f,e,d,b"));

    // Other kinds remember their file but leave the list alone.
    ASSERT_TRUE(s.setLastFile(QFileInfo(QStringLiteral("/q/img.png")), QelSettings::FileImage));
    EXPECT_EQ(s.readEntry(QStringLiteral("/startwizard/prev_img_path")), QStringLiteral("/q/img.png"));
    EXPECT_EQ(names(), QStringLiteral("c,f,e,d,b"));
}

TEST_F(QelSettingsTest, LastDirAndFileFollowTheDisk)
{
    const QString file = path(QStringLiteral("x/y/z.ptn"));
    touch(file);
    QelSettings s;
    // Nothing is stored for this kind yet, so the home folder is the answer.
    EXPECT_EQ(s.getLastDir(QelSettings::FilePattern), QDir::homePath());
    ASSERT_TRUE(s.setLastFile(QFileInfo(file), QelSettings::FilePattern));
    EXPECT_EQ(s.readEntry(QStringLiteral("/startwizard/prev_ptn_path")), file);
    EXPECT_EQ(s.getLastDir(QelSettings::FilePattern), path(QStringLiteral("x/y")));
    EXPECT_EQ(s.getLastFile(QelSettings::FilePattern), QStringLiteral("z.ptn"));

    QFile::remove(file);
    // The stored path is unchanged, but a file that no longer exists is not offered. QString
    // compares empty and null as equal, so this does not tell the two apart.
    EXPECT_EQ(s.getLastFile(QelSettings::FilePattern), QString());
    // The folder outlives its file and is still a useful place to start from.
    EXPECT_EQ(s.getLastDir(QelSettings::FilePattern), path(QStringLiteral("x/y")));

    QDir(path(QStringLiteral("x"))).removeRecursively();
    EXPECT_EQ(s.getLastDir(QelSettings::FilePattern), QDir::homePath());
}

TEST_F(QelSettingsTest, KeyNamesOfEveryFileKind)
{
    // Indexed by the FileType value, so the order must match the enum. These names are what
    // existing settings files contain; renaming one would lose the path remembered under it.
    const char* keys[] = {"prev_path", "prev_ptn_path", "prev_mpw_path", "prev_mpn_path", "prev_iws_path",
                          "prev_img_path", "prev_stl_path", "prev_dxf_path", "prev_co2_path"};
    QelSettings s;
    // Covers the values 0 to 8; a new file kind needs a new key above and a higher bound here.
    for (int t = 0; t <= 8; ++t) {
        const QString file = QStringLiteral("/k/%1.x").arg(t);
        ASSERT_TRUE(s.setLastFile(QFileInfo(file), QelSettings::FileType(t)));
        EXPECT_EQ(s.readEntry(QStringLiteral("/startwizard/") + QLatin1String(keys[t])), file) << t;
    }
}

// Wood pictures are found where start-up finds the installation: beside
// the program, else one folder up (a build tree keeps the program in bin/
// and its data beside bin/).
TEST_F(QelSettingsTest, WoodFoldersAreTheProgramsFolderThenTheOneAbove)
{
    const QDir program(QCoreApplication::applicationDirPath());
    QDir up = program;
    ASSERT_TRUE(up.cdUp());
    EXPECT_EQ(QelSettings::woodDirs(), QStringList({program.absoluteFilePath(QStringLiteral("woods1")),
                                                    up.absoluteFilePath(QStringLiteral("woods1"))}));
    // A name with its folder is taken as it stands, where it exists.
    const QString own = path(QStringLiteral("Maple.jpg"));
    touch(own);
    // The file lies in neither wood folder, so it is found only because an absolute name overrides
    // the folder it is combined with.
    EXPECT_EQ(QelSettings::texturePath(own), own);
    EXPECT_TRUE(QelSettings::texturePath(path(QStringLiteral("Missing.jpg"))).isEmpty());
}

TEST_F(QelSettingsTest, DefaultLookIsReadOnceAndCached)
{
    EXPECT_TRUE(QelSettings::texturePath(QString()).isEmpty());
    // This read and the next fill the caches from an empty store, so the built-in defaults are
    // what gets remembered. They must come before the write below.
    EXPECT_EQ(QelSettings::defaultFinish(), 0);
    EXPECT_EQ(QelSettings::defaultTexture(), QStringLiteral("Pine_Natural.jpg"));
    {
        // A value written behind the cache's back is not seen...
        QelSettings other;
        // The default product is the same one defaultFinish reads, so only the cache can hide this
        // 3.
        other.setValue(QStringLiteral("defaultFinish"), 3);
    }
    EXPECT_EQ(QelSettings::defaultFinish(), 0);
    // ...but one written through the setter is.
    QelSettings s;
    s.setDefaultFinish(2);
    s.setDefaultTexture(QStringLiteral("Oak.jpg"));
    EXPECT_EQ(QelSettings::defaultFinish(), 2);
    EXPECT_EQ(QelSettings::defaultTexture(), QStringLiteral("Oak.jpg"));
}

TEST_F(QelSettingsTest, ScopeChangesDeriveTheDomainAgain)
{
    // No store is opened between the two scope changes, so the test never touches the system-wide
    // settings.
    QelSettings::setGlobalScope();
    EXPECT_EQ(QelSettings::s_scope, 1);
    QelSettings::setUserScope();
    EXPECT_EQ(QelSettings::s_scope, 0);
    QelSettings s;
    // The scope is fixed when a store is built, so s shows the one in force after the second
    // change.
    EXPECT_EQ(s.scope(), QSettings::UserScope);
}
