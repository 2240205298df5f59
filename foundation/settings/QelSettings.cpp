/*
 * Decides which INI file the settings live in and reads and writes the entries kept there. A store
 * is opened with a scope and a domain; the domain comes from a one-time probe for a beta flag,
 * whose result also selects the library folder. Domain, library folder and default look are cached
 * in file-level variables shared by all stores, and an empty string or a negative finish means
 * "not read yet". Last-used paths and the recent list are not cached but go through readEntry,
 * readListEntry and writeEntry each time.
 */
#include "foundation/settings/QelSettings.h"
#include "foundation/settings/Version.h"

#include <QCoreApplication>
#include <QDir>
#include <QtDebug>

// 1 selects the system scope, any other value the user scope. Change it through setUserScope or
// setGlobalScope, which also drop the cached domain; stores already open keep the scope they were
// built with.
int QelSettings::s_scope = 0;

namespace {

QString gDomain;
// Meaningful only after getDomain has run, since the probe there sets it.
bool gIsBeta = false;
QString s_defaultTexture;
int s_defaultFinish = -1;
QString sLibraryDir;

QSettings::Scope toScope(int scope)
{
    return scope == 1 ? QSettings::SystemScope : QSettings::UserScope;
}

const QString& getDomain()
{
    if (gDomain.isEmpty()) {
        // This has to be a plain QSettings: the QelSettings constructor calls getDomain, which
        // would recurse without end while gDomain is empty. The probe looks for a key made of
        // "version/" and the full version, such as version/3.102.12440, so the flag holds for one
        // exact build.
        QSettings probe(QSettings::IniFormat, toScope(QelSettings::s_scope), QStringLiteral("Tessellan"),
                        QStringLiteral("Ver3"));
        const bool beta =
            probe.value(QStringLiteral("version/") + QLatin1String(Version::s_fullVersion), false).toBool();
        gIsBeta = beta;
        gDomain = beta ? QStringLiteral("Tessellan/Ver3_BETA") : QStringLiteral("Tessellan/Ver3");
    }
    return gDomain;
}

QString productKey()
{
    return QStringLiteral("Reziz Ezodor");
}

} // namespace

// The domain serves as the organization name. Its slash makes a subfolder, so the release settings
// lie in Tessellan/Ver3/ under the scope's settings folder, in an INI file named after the
// product.
QelSettings::QelSettings(const QString& product)
    : QSettings(QSettings::IniFormat, toScope(s_scope), getDomain(), product)
{
}

QelSettings::~QelSettings() = default;

void QelSettings::setUserScope()
{
    s_scope = 0;
    gDomain.clear();
    qDebug("*** QelSettings: Changing to User scope ***");
}

void QelSettings::setGlobalScope()
{
    s_scope = 1;
    gDomain.clear();
    qDebug("*** QelSettings: Changing to Global scope ***");
}

bool QelSettings::isBeta()
{
    return gIsBeta;
}

bool Version::isBeta()
{
    // The domain is probed when the store is first opened.
    QelSettings::domain();
    return QelSettings::isBeta();
}

QString QelSettings::domain()
{
    return getDomain();
}

// Leaves s_scope as it is, so the next probe runs in the scope currently set.
void QelSettings::resetCaches()
{
    gDomain.clear();
    gIsBeta = false;
    s_defaultTexture.clear();
    s_defaultFinish = -1;
    sLibraryDir.clear();
}

QString QelSettings::libraryDir()
{
    // Called for its side effect: gIsBeta must be settled before the folder name is chosen below.
    getDomain();
    if (!sLibraryDir.isEmpty())
        return sLibraryDir;

    const QString home = QDir::homePath();
    QString result = home;
    if (QDir(home).exists()) {
        // Without a "Library" folder the data stays in the home folder itself.
        const QString base = home + QStringLiteral("/Library");
        if (QDir(base).exists() || QDir().mkpath(base)) {
            const QString lib = base + QLatin1Char('/') +
                                (gIsBeta ? QStringLiteral("TessellanInt") : QStringLiteral("Tessellan"));
            // If this folder can be neither found nor made, the result stays the home folder, not
            // the Library folder above it.
            if (QDir(lib).exists() || QDir().mkpath(lib))
                result = lib;
        }
    }
    // The fallback is cached too, so a Library folder that becomes usable later is noticed only
    // after resetCaches.
    sLibraryDir = result;
    return sLibraryDir;
}

QStringList QelSettings::woodDirs()
{
    // Where start-up finds the installation: the program's folder, else
    // the one above it (a build tree keeps the program in bin/ and its data
    // beside bin/).
    const QDir program(QCoreApplication::applicationDirPath());
    return {QDir::cleanPath(program.filePath(QStringLiteral("woods1"))),
            QDir::cleanPath(program.filePath(QStringLiteral("../woods1")))};
}

// The first folder that has the file wins; an empty result means that the name is empty or the
// file was found nowhere.
QString QelSettings::texturePath(const QString& name)
{
    if (name.isEmpty())
        return QString();
    for (const QString& dir : woodDirs()) {
        QFileInfo fi(QDir(dir), name); // an absolute name stays as it is
        if (fi.exists())
            return fi.absoluteFilePath();
    }
    return QString();
}

QString QelSettings::defaultTexture()
{
    if (s_defaultTexture.isEmpty()) {
        QelSettings s(productKey());
        s_defaultTexture = s.readEntry(QStringLiteral("defaultTexture"), QStringLiteral("Pine_Natural.jpg"));
    }
    return s_defaultTexture;
}

void QelSettings::setDefaultTexture(const QString& name)
{
    writeEntry(QStringLiteral("defaultTexture"), name);
    s_defaultTexture = name;
}

int QelSettings::defaultFinish()
{
    if (s_defaultFinish < 0) {
        // A static method has no store of its own, so it opens one briefly; later calls answer
        // from the cache.
        QelSettings s(productKey());
        s_defaultFinish = s.readNumEntry(QStringLiteral("defaultFinish"), 0);
    }
    return s_defaultFinish;
}

void QelSettings::setDefaultFinish(int finish)
{
    writeEntry(QStringLiteral("defaultFinish"), finish);
    s_defaultFinish = finish;
}

QString QelSettings::keyName(FileType type)
{
    switch (type) {
    case FileProject: return QStringLiteral("prev_path");
    case FilePattern: return QStringLiteral("prev_ptn_path");
    case FileArtwork: return QStringLiteral("prev_mpw_path");
    case FileCollection: return QStringLiteral("prev_mpn_path");
    case FileIws: return QStringLiteral("prev_iws_path");
    case FileImage: return QStringLiteral("prev_img_path");
    case FileStl: return QStringLiteral("prev_stl_path");
    case FileDxf: return QStringLiteral("prev_dxf_path");
    case FileRacingModel: return QStringLiteral("prev_co2_path");
    }
    return QStringLiteral("prev_path");
}

QString QelSettings::getLastDir(FileType type)
{
    const QString stored = readEntry(QStringLiteral("/startwizard/") + keyName(type));
    // Null means the key was never written, as readEntry's default is a null string.
    if (stored.isNull())
        return QDir::homePath();
    QFileInfo fi(stored);
    // The entry may name a folder or a file. For a file its parent is taken, even if the file
    // itself is gone; only a missing folder leads back to home.
    QString dir = fi.isDir() ? stored : fi.path();
    if (!QFileInfo(dir).isDir())
        return QDir::homePath();
    return dir;
}

QString QelSettings::getLastFile(FileType type)
{
    const QString stored = readEntry(QStringLiteral("/startwizard/") + keyName(type));
    if (stored.isEmpty())
        return QString(QLatin1String(""));
    QFileInfo fi(stored);
    if (!fi.exists())
        return QString(QLatin1String(""));
    return fi.fileName();
}

bool QelSettings::setLastFile(const QFileInfo& file, FileType type)
{
    const QString path = file.absoluteFilePath();
    if (type == FileProject && path.contains(QLatin1String(".mpn"), Qt::CaseInsensitive))
        return true; // collections are never remembered as projects
    if (!writeEntry(QStringLiteral("/startwizard/") + keyName(type), path))
        return false;
    if (type != FileProject)
        return true;
    QStringList recent = recentFilesList();
    // Removing the path before putting it in front keeps it from appearing twice: opening c with
    // the list f,e,d,c,b gives c,f,e,d,b.
    recent.removeAll(path);
    recent.prepend(path);
    while (recent.size() > 5)
        recent.removeLast();
    return writeEntry(QStringLiteral("/files/recent"), recent);
}

QStringList QelSettings::recentFilesList()
{
    return readListEntry(QStringLiteral("/files/recent"));
}

// The default stands in only for a missing key; an entry stored as an empty string comes back
// empty.
QString QelSettings::readEntry(const QString& key, const QString& def) const
{
    QVariant v = value(key);
    return v.isValid() ? v.toString() : def;
}

// Unlike readEntry, this also falls back to the default when a value is present but does not parse
// as an integer.
int QelSettings::readNumEntry(const QString& key, int def) const
{
    bool ok = false;
    int n = value(key).toInt(&ok);
    return ok ? n : def;
}

double QelSettings::readDoubleEntry(const QString& key, double def) const
{
    bool ok = false;
    double d = value(key).toDouble(&ok);
    return ok ? d : def;
}

bool QelSettings::readBoolEntry(const QString& key, bool def) const
{
    QVariant v = value(key);
    return v.isValid() ? v.toBool() : def;
}

QStringList QelSettings::readListEntry(const QString& key) const
{
    return value(key).toStringList();
}

bool QelSettings::writeEntry(const QString& key, const QVariant& v)
{
    if (!isWritable())
        return false;
    setValue(key, v);
    // setValue returns nothing, so errors can be learned only from the store's status. QSettings
    // may write to disk later, so true does not prove that the value is on disk yet.
    return status() == QSettings::NoError;
}
