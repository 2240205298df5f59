#pragma once
// One collection file of the pattern library, opened for a task: an SQLite
// database with the tables Category, Item and Tag, whose Item rows hold
// library items as two coded blobs (header and detail) with their name,
// description and dates. This version reads and writes the surfaces it
// holds (the user's materials collection among them); rows of other kinds
// are listed by id and type only.
//
// Every statement is fixed text: ids, names, blobs and dates always travel
// as bound parameters, and the table and field names an item may ask to
// change come from a fixed list.
#include "relief/pattern/Collection.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <map>
#include <memory>

class Surface;

class CollectionFile : public Collection, public CollectionDB
{
public:
    explicit CollectionFile(const QString& path);
    ~CollectionFile() override;
    CollectionFile(const CollectionFile&) = delete;
    CollectionFile& operator=(const CollectionFile&) = delete;

    const QString& path() const { return m_path; }

    // Opens the file. With `create`, a missing file is made with the three
    // tables and the root category "My Favorites"; an existing file is
    // never changed by opening it. False with a reason naming the file when
    // it is missing, empty, not a database or lacks the tables.
    bool open(bool create, QString* error = nullptr);
    void close();
    bool isOpen() const { return m_open; }

    // Item ids in ascending order: all of them, or those of one type name
    // ("Material", "Contour", ...).
    QList<int> itemIds(const QString& type = QString()) const;
    // The surface of an Item row, kept by this collection (its collection
    // and id set); null when the row is missing, holds no surface kind this
    // library reads, or does not read. Items of a read-only file are
    // read-only; otherwise each keeps its own flag.
    Surface* surface(int id);
    // Stores a copy of the surface as a new row in the category (the next
    // free id) and gives the surface that id and this collection; the new
    // id, 0 on failure.
    int addSurface(Surface* surface, int category);
    // Rewrites the blobs, name, description and change date of the
    // surface's row; false when the row is missing or the write failed.
    bool updateSurface(const Surface& surface);
    // Whether the file was opened read-only (or could only be).
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool on) { m_readOnly = on; }

    // Collection
    bool loadDetail(CollectionItem* item) override;
    CollectionDB* db() const override { return const_cast<CollectionFile*>(this); }
    // CollectionDB: only "Item" fields CategoryID, Name and Desc.
    bool setFieldByID(int id, const QString& table, const QString& field, const QString& value) override;

    // The text coding of the blobs: a leading letter telling how many bytes
    // the last group holds, then four letters of the alphabet a-z A-Z 0-9 (
    // ) per three bytes. Malformed text decodes to an empty array.
    static QString encode(const QByteArray& bytes);
    static QByteArray decode(const QString& text);

private:
    bool blobs(const Surface& surface, QString* header, QString* detail) const;

    QString m_path;
    QString m_connection;
    bool m_open = false;
    bool m_readOnly = false;
    std::map<int, std::unique_ptr<Surface>> m_items;
};
