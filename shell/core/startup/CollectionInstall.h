#pragma once
// Installing a pattern collection: a collection file (".mpn", an SQLite
// database with the tables Category, Item and Tag) is copied into the
// library folder under a name no other collection there has.
#include <QString>

// Whether the file opens as a collection: an SQLite database that holds the
// three tables. Opened read-only; nothing in it is changed.
bool isCollectionFile(const QString& path);

struct CollectionInstall
{
    bool isCollection = false; // false: nothing was copied
    QString target;            // where the copy went (or was to go)
    QString error;             // null when the copy succeeded
};

// Copies the collection to <libraryDir>/<base name>.mpn; while that name is
// taken, the base name followed by a random number.
CollectionInstall installCollection(const QString& path, const QString& libraryDir);
