/*
 * Moves patterns between disk files and a library collection, and renews the thumbnails of a
 * favorites collection. An import gets its pattern from a picture through an installable hook, or
 * else by loading the file, and then hands it to the collection. Both exports fetch the item with
 * its detail, ask for a file name, build the whole content in memory and pass it to one common
 * writer. The caller's lastDir is where the file dialogs start; importing and pattern export also
 * update it.
 */
#include "library/ui/transfer/LibraryTransfer.h"
#include "foundation/io/Fio.h"
#include "foundation/io/SafeFile.h"
#include "foundation/messages/QelMessageBox.h"
#include "foundation/ui/FileChoice.h"
#include "library/collection/Collection.h"
#include "library/exchange/ObjExport.h"
#include "relief/pattern/Pattern.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTextStream>

namespace library {

namespace {

// These free functions have no class context of their own, so their texts are looked up under
// "ColWidget"; with another context the existing translations would not be found.
QString tr(const char* text)
{
    return QCoreApplication::translate("ColWidget", text);
}

void loadError(QWidget* parent, const QString& file)
{
    QelMessageBox::critical(parent, tr("Load Error"),
                            QFileInfo(file).fileName() + tr(" is corrupted or is not a recognized type."));
}

void saveError(QWidget* parent, const QString& text)
{
    QelMessageBox::critical(parent, tr("Save Error"), text);
}

// The item as a pattern with its detail loaded; null for any other kind.
Pattern* patternItem(Collection* collection, int itemId)
{
    if (!collection)
        return nullptr;
    CollectionItem* item = collection->item(itemId);
    if (!item || !item->itemIsPattern())
        return nullptr;
    item->itemLoadDetail();
    return dynamic_cast<Pattern*>(item);
}

QString itemName(const Pattern& pattern)
{
    // The cast reaches CollectionItem::name(); in Pattern, name is a data member that hides it.
    return static_cast<const CollectionItem&>(pattern).name();
}

// Asks for the file to export to: null when the user gave none or declined
// replacing an existing file.
QString askExportName(QWidget* parent, const QString& start, const QString& filter, const QString& caption,
                      const QString& extension)
{
    QString name = chooseFileToSave(parent, caption, start, filter);
    if (name.isNull())
        return QString();
    if (name.isEmpty()) {
        saveError(parent, tr("You did not enter a file name to save."));
        return QString();
    }
    // Done before the check for an existing file, so that the check sees the final name. With
    // ".ptn", "leaf" becomes "leaf.ptn", while "leaf.v2" and "leaf." stay as typed.
    if (QFileInfo(name).suffix().isEmpty() && !name.endsWith(QLatin1Char('.')))
        name += extension;
    if (QFileInfo::exists(name)) {
        const int answer = QelMessageBox::warning(parent, tr("File Exists"),
                                                  name + tr(" already exists.  Do you want to replace it?"),
                                                  tr("Replace"), tr("Cancel"), QString(), 1, 1);
        // 0 is the first button, Replace; every other answer counts as declining.
        if (answer != 0)
            return QString();
    }
    return name;
}

bool writeExport(QWidget* parent, const QString& name, const QByteArray& bytes)
{
    QString why;
    if (writeFileSafely(name, bytes, &why))
        return true;
    saveError(parent, QStringLiteral("Could not save \"%1\": %2").arg(QDir::toNativeSeparators(name), why));
    return false;
}

} // namespace

// Returns the hook itself, so that a caller can install a converter by assigning to it. Until then
// it is empty, and importItem() ends with 0 for a picture.
std::function<std::unique_ptr<Pattern>(QWidget*, const QImage&)>& TransferHooks::convertImage()
{
    static std::function<std::unique_ptr<Pattern>(QWidget*, const QImage&)> hook;
    return hook;
}

// Returns what addItem() gives for the new item, or 0 when the import ends earlier. lastDir
// follows the chosen file even if that file then fails to load.
int importItem(QWidget* parent, Collection* collection, int category, QString& lastDir)
{
    if (!collection)
        return 0;
    const QString filter = tr("Patterns (*.ptn);;") + tr("Images (*.bmp *.jpg *.jpeg *.png *.mng *.gif *.xpm);;") +
                           tr("All Files (*)");
    const QString file = chooseFileToOpen(parent, tr("Open Pattern"), lastDir, filter);
    if (file.isEmpty())
        return 0;
    lastDir = QFileInfo(file).absolutePath();

    std::unique_ptr<Pattern> item;
    QImageReader reader(file);
    // The content decides, not the suffix: a PNG named "leaf.ptn" is still taken as a picture. A
    // file that yields no image, including a picture that fails to decode, goes on to the pattern
    // loader below.
    reader.setDecideFormatFromContent(true);
    const QImage image = reader.canRead() ? reader.read() : QImage();
    if (!image.isNull()) {
        // A picture: the image-to-relief dialog makes the relief; a cancel
        // ends the import without a word.
        const auto& convert = TransferHooks::convertImage();
        std::unique_ptr<Pattern> relief = convert ? convert(parent, image) : nullptr;
        if (!relief || !relief->data || !relief->data->hasSamples())
            return 0;
        // The copy has its own heights, since relief is freed at the end of this block.
        item = std::make_unique<Pattern>(*relief, true);
        item->setItemName(QFileInfo(file).completeBaseName(), false);
    } else {
        item = std::make_unique<Pattern>();
        if (!item->load(file, true)) {
            loadError(parent, file);
            return 0;
        }
    }
    // Checked before the collection is touched, so a pattern without a thumbnail is never added.
    if (!item->thumbnail(false)) {
        loadError(parent, file);
        return 0;
    }
    item->setCollection(nullptr);
    item->setId(0);
    const int id = collection->addItem(item.get(), category);
    // With a positive id the collection owns the item and the unique_ptr must let go of it;
    // otherwise the unique_ptr frees it on return.
    if (id > 0)
        (void)item.release();
    return id;
}

bool exportItem(QWidget* parent, Collection* collection, int itemId, QString& lastDir)
{
    Pattern* pattern = patternItem(collection, itemId);
    if (!pattern)
        return false;
    // Taken before the file dialog opens; the collection's own item is not read again once the
    // user has answered.
    const Pattern copy(*pattern, true);
    const QString name = askExportName(parent, lastDir + QDir::separator() + itemName(*pattern) + QStringLiteral(".ptn"),
                                       tr("Patterns (*.ptn)"), tr("Save Pattern"), QStringLiteral(".ptn"));
    if (name.isNull())
        return false;
    // Serialized to memory first, so a failure in save() leaves an existing target file untouched.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        Fio f(&buffer, Fio::Write);
        const bool ok = copy.save(&f, nullptr, 7);
        // close() stands first so that it runs even when save() failed; the error text is read
        // after it.
        if (!f.close() || !ok) {
            saveError(parent, QStringLiteral("Could not save \"%1\": %2")
                                  .arg(QDir::toNativeSeparators(name), f.errorText()));
            return false;
        }
    }
    if (!writeExport(parent, name, bytes))
        return false;
    // Reached only after a successful write, so a cancelled or failed export keeps the old folder.
    lastDir = QFileInfo(name).absolutePath();
    return true;
}

bool exportObjItem(QWidget* parent, Collection* collection, int itemId, const QString& lastDir)
{
    Pattern* pattern = patternItem(collection, itemId);
    if (!pattern)
        return false;
    const QString name = askExportName(parent, lastDir + QDir::separator() + itemName(*pattern) + QStringLiteral(".obj"),
                                       tr("OBJ Files (*.obj)"), tr("Save Obj File"), QStringLiteral(".obj"));
    if (name.isNull())
        return false;
    // The stream buffers its output and flushes it when destroyed; the inner scope makes text
    // complete before it is written.
    QByteArray text;
    {
        QTextStream out(&text);
        savePatternToObj(out, *pattern);
    }
    return writeExport(parent, name, text);
}

// Returns false only when the collection does not open. An item that is skipped or gets no
// thumbnail does not change the result.
bool regenThumbnailsFavorites(const QString& favoritesPath)
{
    CollectionRef collection(Collection::open(favoritesPath, false));
    if (!collection)
        return false;
    // Each pattern is rewritten in its own row: nothing is deleted first,
    // so a failure leaves the item as it was.
    for (int id : collection->itemList()) {
        CollectionItem* item = collection->item(id);
        auto* pattern = dynamic_cast<Pattern*>(item);
        if (!pattern || !item->itemLoadDetail())
            continue;
        if (pattern->thumbnail(true))
            collection->updateItem(pattern);
        // Runs whether or not a thumbnail was made, but after updateItem(), so the detail stays
        // loaded while the row is rewritten and the loop does not pile up the heights of the whole
        // collection.
        item->itemUnloadDetail();
    }
    return true;
}

} // namespace library
