// Text patterns: data that carries a text, its font and glyph outlines.
#include "relief/Pattern.h"

#include "foundation/Fio.h"
#include "foundation/SystemConstants.h"

#include <QtGlobal>

// Outline support arrives with the vector outlines; until then a text data
// holds no outlines and these keep that state.

Pattern::Data::Data(const QString& text, const QFont& font, int alignment, bool inverted,
                    int arcDegrees, RenderMode mode, bool conform, const SplineData* outlines,
                    bool render)
    : depth(1)
    , rise(0.125f)
    , text(text)
    , font(font)
    , alignment(alignment)
    , inverted(inverted)
    , arcDegrees(arcDegrees)
    , renderMode(mode)
    , uniqueId(0)
    , headerKey(QString::fromLatin1(SystemConstants::defaultPatternHeaderKey))
    , detailKey(QString::fromLatin1(SystemConstants::defaultPatternDetailKey))
    , conform(conform)
{
    // The id is drawn in the body, so each text data made here gets its own in place of the 0 set
    // in the initializer list.
    uniqueId = takeUniqueId();
    if (outlines)
        initVdata(outlines, mode, render);
}

// Frees nothing, so the splines pointer must still be null here; the assertion checks this in
// debug builds only.
Pattern::Data::~Data()
{
    Q_ASSERT(!splines);
}

QSize Pattern::Data::outlineSize() const
{
    return QSize(w, h);
}

// Accepts only null. In a release build the assertion is gone and a pointer passed in is ignored,
// so its ownership does not move here.
void Pattern::Data::setOutlines(SplineData* made)
{
    Q_ASSERT(!made);
}

// Sets an error text before returning false, so a failed save carries its reason in the stream;
// readOutlines does the same for loading.
bool Pattern::Data::writeOutlines(Fio* f) const
{
    f->setError(QStringLiteral("Internal error: outlines not available"));
    return false;
}

bool Pattern::Data::readOutlines(Fio* f)
{
    f->setError(QStringLiteral("Internal error: outlines not available"));
    return false;
}

void Pattern::Data::initVdata(const SplineData*, RenderMode, bool)
{
}

QImage Pattern::Data::drawSplineData()
{
    return QImage();
}

void Pattern::setVdata(SplineData* outlines)
{
    Q_ASSERT(!outlines);
}

Pattern::Pattern(const QString& name, const QString& text, const SplineData* outlines,
                 const QList<QPoint>& spacing, const QFont& font, int alignment, int arcDegrees,
                 RenderMode mode, bool conform)
    : name(name)
{
    // The Data constructor takes no spacing, so that is assigned afterwards. Text patterns made
    // this way start not inverted.
    data = new Data(text, font, alignment, false, arcDegrees, mode, conform, outlines, true);
    data->spacing = spacing;
}

unsigned Pattern::Data::outlineListSize() const
{
    return 0;
}

// Returns an unchanged copy whatever the operation and its two amounts.
Pattern Pattern::outlineTransform(OutlineOp, double, double) const
{
    return *this;
}

// An explicit 0 by 0 is an empty but valid size, whereas a default QSize would be -1 by -1.
QSize Pattern::rotatedOutlineSize(double) const
{
    return QSize(0, 0);
}

// False means that the image passed in was left untouched.
bool Pattern::Data::genOutlineThumbnail(QImage&, int) const
{
    return false;
}

QImage Pattern::outlineImage() const
{
    return QImage();
}
