#include "shell/core/imports/TracingImage.h"

#include "model/board/Board.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <cmath>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("TracingImage", text);
}

} // namespace

QString TracingImage::read(const QString& path)
{
    QImageReader reader(path);
    return readFrom(reader);
}

QString TracingImage::readBytes(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return readFrom(reader);
}

QString TracingImage::readFrom(QImageReader& reader)
{
    image = QImage();
    unitsPerInch = 0;
    // The size is checked before the pixels are decoded: a few bytes of
    // header must not make us allocate gigabytes.
    const QSize size = reader.size();
    if (size.isValid()) {
        const QString why = Board::checkSize(1, size.width(), size.height(), thickness);
        if (!why.isNull())
            return tr("The image is too large for a board (%1 x %2 pixels).").arg(size.width()).arg(size.height());
    }
    QImage read;
    if (!reader.read(&read))
        return tr("The image could not be read: %1").arg(reader.errorString());
    // Files store their resolution in whole dots per metre: the nearest
    // whole number of dots per inch is the one the picture was made at.
    const int upi = int(std::lround(read.dotsPerMeterX() * 0.0254));
    if (upi < 1 || upi > Board::maxUpm)
        return tr("The image's resolution of %1 dots per inch is outside 1 to %2.").arg(upi).arg(Board::maxUpm);
    const QString why = Board::checkSize(upi, read.width(), read.height(), thickness);
    if (!why.isNull())
        return tr("The image is too large for a board (%1 x %2 pixels).").arg(read.width()).arg(read.height());
    image = read;
    unitsPerInch = upi;
    return QString();
}

std::unique_ptr<Board> TracingImage::makeBoard() const
{
    return std::make_unique<Board>(unitsPerInch, image.width(), image.height(), thickness, Inches, QString());
}
