// The artwork file ".mpw": a file header (type 5) and one canvas record
// holding the artwork's settings, identifiers and layers, closed by the
// checksum text of a digest over the record.
#include "foundation/io/Base32.h"
#include "foundation/io/EncryptedData.h"
#include "foundation/io/Fio.h"
#include "foundation/io/Magics.h"
#include "foundation/io/SafeFile.h"
#include "patterneditor/canvas/CanvasEdit.h"

#include <QBuffer>
#include <QFileInfo>

namespace {

constexpr unsigned short CanvasMagic = 0x7723, CanvasVersion = 2;
constexpr unsigned short LayerMagic = 0x3994, LayerVersion = 1;
// A file names no more layers than this (each holds a whole map).
constexpr int MaxLayers = 4096;

const char* const unknownType = "Unknown EditObj type!";
const char* const notProject = "Not a recognized project file";
const char* const checksumFailed = "Checksum failed on CanvasEdit::load";
const char* const oldData = "Invalid Pattern::Data version for CanvasVersion 2";

struct StoredLayer
{
    int x = 0, y = 0;
    Pattern pattern;
};

bool fail(Fio* f, const char* text)
{
    f->setError(QString::fromLatin1(text));
    return false;
}

QString base32Text(const QString& text)
{
    return Base32(text).toString();
}

// One layer record; the pattern must have samples.
bool readLayer(Fio* f, StoredLayer& out)
{
    if (!f->readVerifyMagic(LayerMagic, LayerVersion))
        return false;
    short type;
    int reserved, w, h;
    if (!f->readShort(type) || !f->readInt(reserved) || !f->readInt(out.x) || !f->readInt(out.y) ||
        !f->readInt(w) || !f->readInt(h))
        return false;
    if (type != CanvasEdit::EditObj::PatternLayer)
        return fail(f, unknownType);
    out.pattern = Pattern::load(f);
    if (!out.pattern.data || !out.pattern.data->hasSamples()) {
        if (!f->hasError())
            f->setError(QString::fromLatin1(badMagic));
        return false;
    }
    return true;
}

} // namespace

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
        if (ok && layer->type() != EditObj::PatternLayer)
            ok = fail(f, unknownType);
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
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    Fio f(&buffer, Fio::Write);
    QString why;
    const bool written = Fio::Header(Fio::FileArtwork, 1).save(&f) && save(&f);
    if (!written)
        why = f.hasError() ? f.errorText() : QStringLiteral("unknown internal error");
    else if (!writeFileSafely(path, buffer.data(), &why))
        why = why.isEmpty() ? QStringLiteral("unknown internal error") : why;
    else {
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
    f->startMd5();
    const unsigned short version = f->readVerifyMagic(CanvasMagic, CanvasVersion);
    if (!version) {
        f->getMd5();
        return false;
    }
    int flags = 0;
    QString newName, newDescription, ids[3];
    float w = widthInches, h = heightInches, scale = depthScale;
    short value = 1;
    int count = 0;
    bool ok = f->readInt(flags);
    if (ok && (flags & 1))
        ok = f->readString(newName) && f->readString(newDescription) && f->readFloat(w) && f->readFloat(h) &&
             f->readFloat(scale);
    if (ok && version >= 2)
        ok = f->readString(ids[0]) && f->readString(ids[1]) && f->readString(ids[2]) && f->readShort(value);
    ok = ok && f->readInt(count);
    if (ok && (count < 0 || count > MaxLayers))
        ok = fail(f, badMagic);
    std::vector<StoredLayer> layers(ok ? size_t(count) : 0);
    for (size_t i = 0; ok && i < layers.size(); ++i)
        ok = readLayer(f, layers[i]);
    if (!ok) {
        f->getMd5();
        return false;
    }
    if (version >= 2) {
        if (!Checksum::verifyText(f, QString::fromLatin1(checksumFailed)))
            return false;
    } else {
        f->getMd5();
        for (const StoredLayer& l : layers)
            if (l.pattern.data->recordVersion > 3)
                return fail(f, oldData);
    }
    // The whole record read and checked: only now does the canvas change.
    if (flags & 1) {
        name = newName;
        description = newDescription;
        widthInches = w;
        heightInches = h;
        depthScale = scale;
    }
    for (int i = 0; i < 3; ++i)
        (i == 0 ? firstId : i == 1 ? secondId : artworkId) = version >= 2 ? base32Text(ids[i]) : QString();
    formatValue = version >= 2 ? value : 1;
    // The depth scale is what the last layer's pattern says 16384 stands
    // for (its rise at its depth); each layer then states it, as the
    // canvas's layers always do.
    if (!layers.empty() && layers.back().pattern.data->depth > 0) {
        const Pattern::Data* d = layers.back().pattern.data;
        depthScale = float(Pattern::MaxHeight) * d->rise / float(d->depth);
    }
    // The stored layers are the editor's own: taken as they are (normalising
    // them again would shift every height on each reload, padding them again
    // would move what lies near their edges).
    for (const StoredLayer& l : layers)
        addStoredPattern(l.x, l.y, l.pattern);
    takeSizeFromLastLayer();
    return true;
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
    Fio f;
    if (!f.open(path, Fio::Read)) {
        if (error)
            *error = f.hasError() ? f.errorText() : QString::fromLatin1(notProject);
        return false;
    }
    Fio::Header header;
    if (!header.load(&f) || header.type() != Fio::FileArtwork || !load(&f)) {
        if (!f.hasError())
            f.setError(QString::fromLatin1(notProject));
        if (error)
            *error = f.errorText();
        return false;
    }
    const bool clean = f.assertEOF() && f.close();
    if (clean) {
        fileName = path;
    } else if (warning) {
        *warning = path + QStringLiteral(": (Warning) File contains unknown extra data -- read may not be complete");
    }
    return true;
}
