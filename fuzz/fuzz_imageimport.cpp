// links: patterneditor
// Pictures brought in as reliefs (from a file or the clipboard): whatever
// the bytes, a picture that reads is no larger than the import allows, its
// crops stay within the sample limit, and the relief built from them has
// one sample per pixel of the crop with heights in range, before and after
// the finish (inverted, lowered, floored edges); taken as a tracing image
// its printed size stays within the bounds and its texture has the size
// asked for. One that does not read says why and leaves nothing.
#include "fuzz/FuzzCommon.h"

#include "patterneditor/imports/ImageRelief.h"
#include "patterneditor/imports/TracingTexture.h"

namespace {

void checkRelief(const Pattern& p, const QImage& picture)
{
    fuzz::require(p.data && p.data->hasSamples(), "a relief has samples");
    fuzz::require(p.data->w == picture.width() && p.data->h == picture.height(), "one sample per pixel");
    const uint16_t* s = p.data->heights.get();
    for (size_t i = 0; i < p.data->sampleCount(); ++i)
        fuzz::require(s[i] <= Pattern::MaxHeight, "heights in range");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    QString why;
    const QImage picture = ImageRelief::readPicture(fuzz::bytes(data, size), &why);
    if (picture.isNull()) {
        fuzz::require(!why.isEmpty(), "a refusal says why");
        return 0;
    }
    fuzz::require(why.isEmpty(), "no complaint about a picture that read");
    fuzz::require(qint64(picture.width()) * picture.height() <= ImageRelief::MaxPicturePixels, "size bound");
    const QRect whole = picture.rect();
    const QRect middle(whole.width() / 4, whole.height() / 4, whole.width() / 2 + 1, whole.height() / 2 + 1);
    for (const QRect& crop : {whole, middle}) {
        const QImage cut = ImageRelief::cropPicture(picture, crop);
        if (cut.isNull())
            continue;
        fuzz::require(double(cut.width()) * cut.height() <= ImageRelief::MaxSamples, "crop within the limit");
        const Pattern built = ImageRelief::relief(cut, QStringLiteral("fuzz"));
        checkRelief(built, cut);
        const ImageRelief::Steps steps = ImageRelief::sliderSteps(built);
        fuzz::require(steps.depth >= 0 && steps.depth <= Pattern::MaxHeight && steps.line >= 1, "slider range");
        const Pattern done = ImageRelief::finished(built, true, steps.line, true);
        checkRelief(done, cut);

        const double w = crop.intersected(whole).width() / TracingTexture::Resolution;
        const double h = crop.intersected(whole).height() / TracingTexture::Resolution;
        const double scale = TracingTexture::boundedScale(w, h, 1.0);
        fuzz::require(w * scale <= TracingTexture::MaxWidth + 1e-9 && h * scale <= TracingTexture::MaxHeight + 1e-9,
                      "printed size within the maxima");
        const QSize size = TracingTexture::textureSize(crop.intersected(whole).size(), scale, true);
        const QImage texture = TracingTexture::build(picture, crop, size);
        fuzz::require(size.isEmpty() ? texture.isNull() : texture.size() == size, "texture of the size asked");
    }
    return 0;
}
