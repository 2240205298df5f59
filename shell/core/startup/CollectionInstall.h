#pragma once
// Installing a pattern collection: a collection file (".mpn", an SQLite
// database with the tables Category, Item and Tag) is copied into the
// library folder under a name no other collection there has.
#include <QString>

// What a file offered as a collection is. Opened read-only, waiting at
// most `busyWaitMsecs` for another program's lock; nothing in it is
// changed. `problem`, empty for a collection, names what is wrong as the
// library browser does (with the path): busy, damaged, or, for a ".mpn"
// file, not a collection file. A file of another kind that is no database
// has no problem text: it is simply not a collection.
struct CollectionCheck
{
    bool isCollection = false;
    QString problem;
};
CollectionCheck checkCollectionFile(const QString& path, int busyWaitMsecs = 1000);

// Whether the file opens as a collection: an SQLite database that holds the
// three tables.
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
