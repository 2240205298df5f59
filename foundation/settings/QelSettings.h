#pragma once
// The program's settings store: fixes where settings live (domain, product
// key, scope) and owns the last-location, recent-file and default-look keys.
#include <QFileInfo>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

class QelSettings : public QSettings
{
public:
    enum FileType {
        FileProject = 0,
        FilePattern = 1,
        FileArtwork = 2,
        FileCollection = 3,
        FileIws = 4,
        FileImage = 5,
        FileStl = 6,
        FileDxf = 7,
        FileRacingModel = 8,
    };

    explicit QelSettings(const QString& product = QStringLiteral("Reziz Ezodor"));
    ~QelSettings() override;

    static void setUserScope();
    static void setGlobalScope();
    static bool isBeta();
    static QString domain();

    static QString libraryDir();
    static QStringList woodDirs();
    static QString texturePath(const QString& name);

    static QString defaultTexture();
    void setDefaultTexture(const QString& name);
    static int defaultFinish();
    void setDefaultFinish(int finish);

    QString getLastDir(FileType type);
    QString getLastFile(FileType type);
    bool setLastFile(const QFileInfo& file, FileType type);
    QStringList recentFilesList();

    // The toolkit store's older accessors, kept for callers' convenience.
    QString readEntry(const QString& key, const QString& def = QString()) const;
    int readNumEntry(const QString& key, int def = 0) const;
    double readDoubleEntry(const QString& key, double def = 0.0) const;
    bool readBoolEntry(const QString& key, bool def = false) const;
    QStringList readListEntry(const QString& key) const;
    bool writeEntry(const QString& key, const QVariant& value);

    // Forgets every cached value (domain, library folder, default look) so
    // tests can start afresh with another home folder or settings path.
    static void resetCaches();

    static int s_scope;

private:
    static QString keyName(FileType type);
};
