// The artwork file ".mpw": a file header (type 5) and one canvas record
// holding the artwork's settings, identifiers and layers, closed by the
// checksum text of a digest over the record. The canvas writes it and takes
// what the reader (ArtworkRead.cpp) made of it.
#include "foundation/io/Base32.h"
#include "foundation/io/EncryptedData.h"
#include "foundation/io/Fio.h"
#include "foundation/io/SafeFile.h"
#include "patterneditor/canvas/CanvasEdit.h"
#include "patterneditor/file/ArtworkFile.h"

#include <QBuffer>

using namespace artwork;

bool CanvasEdit::save(Fio* f) const
{
    // A reader takes the size in inches from the last layer: written so, a
    // file read back saves to the same bytes.
    float w = widthInches, h = heightInches;
    if (const Pattern::Data* d = m_layers.empty() ? nullptr : static_cast<PatternObj*>(m_layers.back())->pattern().data;
        d && d->resolution > 0) {
        w = float(d->w) / float(d->resolution);
        h = float(d->h) / float(d->resolution);
    }
    f->startMd5();
    bool ok = f->writeMagic(CanvasMagic, CanvasVersion) && f->writeInt(1) && f->writeString(name) &&
              f->writeString(description) && f->writeFloat(w) && f->writeFloat(h) &&
              f->writeFloat(depthScale) && f->writeString(QString::fromLatin1(firstId.toLatin1())) &&
              f->writeString(QString::fromLatin1(secondId.toLatin1())) &&
              f->writeString(QString::fromLatin1(artworkId.toLatin1())) && f->writeShort(short(formatValue)) &&
              f->writeInt(int(m_layers.size()));
    for (size_t i = 0; ok && i < m_layers.size(); ++i) {
        const EditObj* layer = m_layers[i];
        const QRect r = layer->rect();
        ok = f->writeMagic(LayerMagic, LayerVersion) && f->writeShort(short(layer->type())) && f->writeInt(0) &&
             f->writeInt(r.left()) && f->writeInt(r.top()) && f->writeInt(r.width()) && f->writeInt(r.height());
        if (ok && layer->type() != EditObj::PatternLayer) {
            f->setError(QString::fromLatin1(unknownType));
            ok = false;
        }
        // The last layer is written under the artwork's name, the name a
        // reader gives it, so that what is read saves to the same bytes.
        Pattern stored(static_cast<const PatternObj*>(layer)->pattern());
        if (i + 1 == m_layers.size())
            stored.name = name;
        ok = ok && stored.save(f, nullptr);
    }
    if (!ok) {
        f->getMd5();
        return false;
    }
    return Checksum::writeText(f);
}

bool CanvasEdit::save(const QString& path, QString* error)
{
    // A file its reader would refuse is not written: the work stays in the
    // editor, and the file that was there stays as it was.
    QString why = fileRefusal();
    if (why.isEmpty()) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        Fio f(&buffer, Fio::Write);
        if (!Fio::Header(Fio::FileArtwork, 1).save(&f) || !save(&f))
            why = f.hasError() ? f.errorText() : QStringLiteral("unknown internal error");
        else if (!writeFileSafely(path, buffer.data(), &why))
            why = why.isEmpty() ? QStringLiteral("unknown internal error") : why;
    }
    if (why.isEmpty()) {
        fileName = path;
        m_undo.setState(m_undo.canUndoFlag(), m_undo.canRedoFlag(), false);
        return true;
    }
    if (error)
        *error = path + QStringLiteral(": ") + why;
    return false;
}

bool CanvasEdit::load(Fio* f)
{
    artwork::Record record;
    if (!artwork::readRecord(f, record))
        return false;
    take(std::move(record));
    return true;
}

void CanvasEdit::take(artwork::Record&& record)
{
    if (record.flags & 1) {
        name = record.name;
        description = record.description;
        widthInches = record.width;
        heightInches = record.height;
        depthScale = record.depthScale;
    }
    for (int i = 0; i < 3; ++i)
        (i == 0 ? firstId : i == 1 ? secondId : artworkId) =
            record.version >= 2 ? Base32(record.ids[i]).toString() : QString();
    formatValue = record.formatValue;
    // The depth scale is what the last layer's pattern says 16384 stands
    // for (its rise at its depth); each layer then states it, as the
    // canvas's layers always do.
    if (!record.layers.empty() && record.layers.back().pattern.data->depth > 0) {
        const Pattern::Data* d = record.layers.back().pattern.data;
        depthScale = float(Pattern::MaxHeight) * d->rise / float(d->depth);
    }
    // The stored layers are the editor's own: taken as they are (normalising
    // them again would shift every height on each reload, padding them again
    // would move what lies near their edges).
    for (const artwork::Layer& l : record.layers)
        addStoredPattern(l.x, l.y, l.pattern);
    takeSizeFromLastLayer();
}

void CanvasEdit::takeSizeFromLastLayer()
{
    if (m_layers.empty())
        return;
    const Pattern& p = static_cast<PatternObj*>(m_layers.back())->pattern();
    const Pattern::Data* d = p.data;
    if (!d)
        return;
    const_cast<Pattern&>(p).name = name;
    if (d->resolution > 0) {
        widthInches = float(d->w) / float(d->resolution);
        heightInches = float(d->h) / float(d->resolution);
    }
    if (d->depth > 0)
        depthScale = float(Pattern::MaxHeight) * d->rise / float(d->depth);
    resolution = d->resolution;
    conformLayers();
}

bool CanvasEdit::load(const QString& path, QString* error, QString* warning)
{
    artwork::Record record;
    QString extra;
    if (!artwork::readFile(path, record, error, &extra))
        return false;
    take(std::move(record));
    if (extra.isEmpty())
        fileName = path;
    else if (warning)
        *warning = extra;
    return true;
}
