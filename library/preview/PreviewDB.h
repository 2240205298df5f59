#pragma once
// The preview cache: one SQLite file ("previewCache" in the library folder)
// of ready-made preview images of pattern, project and collection files,
// the folders to watch, the file the preview worker took up last and the
// files that are never previewed again while unchanged. Schema version 3;
// a cache of any other version is thrown away and made anew.
#include "library/db/Database.h"

namespace library {

class PreviewDB : public Database
{
public:
    static constexpr int schemaVersion = 3;

    // The CREATE TABLE definitions of each table, in creation order.
    static const QList<QPair<QString, QStringList>>& tables();

    // Opens the cache at path, or deletes it and makes it anew (with the
    // previewInfo row) when it is missing, not a database or of another
    // version. False with lastError() when neither works.
    bool openCache(const QString& path);

    // Runs a statement of fixed program text whose values are bound to its
    // "?" marks; the first column of the last row it yields, or an empty
    // value when it yields none or fails.
    QVariant queryItem(const QString& statement, const QVariantList& values = {});
    // The first column of every row of the table.
    QVariantList getValues(const QString& table, const QString& column);
    // The same for the rows whose keyColumn equals key.
    QVariantList getValues(const QString& keyColumn, const QVariant& key, const QString& table,
                           const QString& column);

protected:
    void createDatabase() override;
    const QMap<QString, QStringList>& columns() const override;
    // A cache that cannot be read is made anew (openCache).
    bool waitsForDisk() const override { return false; }
};

} // namespace library
