#pragma once
// Moving patterns in and out of the library, as the library browser's
// context menu offers it: import of a pattern file or an image into a
// category, export of a pattern as a pattern file (".ptn") or as a
// Wavefront OBJ mesh, and rebuilding the favourites' thumbnails.
//
// The browser passes the collection its menu fetched the row from and keeps
// closing it its own business. The image-to-relief dialog belongs to
// another part of the program: it is reached through a hook the main
// window fills; without it pictures are not imported.
#include <QString>
#include <functional>
#include <memory>

class Collection;
class Pattern;
class QImage;
class QWidget;

namespace library {

struct TransferHooks
{
    // Runs the image-to-relief dialog (captioned "Import", modal) on the
    // picture; the relief, or null when cancelled or without a height map.
    static std::function<std::unique_ptr<Pattern>(QWidget* parent, const QImage& image)>& convertImage();
};

// Asks for a pattern file or a picture and adds it to the collection in
// that category. The new item's id, or 0 (cancelled, or the file was not
// usable: "Load Error" said so). lastDir: where the file dialog starts;
// set to the chosen file's folder.
int importItem(QWidget* parent, Collection* collection, int category, QString& lastDir);

// Asks where to save the item as a pattern file (version 7 of the pattern
// record) and writes it, asking before replacing a file. lastDir as above,
// set on success. True when a file was written.
bool exportItem(QWidget* parent, Collection* collection, int itemId, QString& lastDir);

// The same as an OBJ mesh; the remembered folder stays.
bool exportObjItem(QWidget* parent, Collection* collection, int itemId, const QString& lastDir);

// Makes every pattern of the favourites collection at that path store a
// fresh thumbnail, in place; other items stay as they are. False when the
// collection does not open.
bool regenThumbnailsFavorites(const QString& favoritesPath);

} // namespace library
