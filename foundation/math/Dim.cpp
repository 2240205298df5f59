/*
 * Stores a length as a marker and a float, and also reads an older form whose leading short is the
 * divisor. m_value is assigned only after every read succeeds, so a failed load keeps it.
 */
#include "foundation/math/Dim.h"
#include "foundation/io/Fio.h"
#include "foundation/io/Magics.h"

bool Dim::save(Fio* f) const
{
    return f->writeShort(short(Magic::DimMarker)) && f->writeFloat(m_value);
}

bool Dim::load(Fio* f)
{
    unsigned short s;
    if (!f->readShort(s))
        return false;
    if (s >= Magic::DimMarker) {
        double v;
        if (!f->readFloat(v))
            return false;
        m_value = v;
        return true;
    }
    // The older fixed-point form: an int over the stored divisor.
    int n;
    if (!f->readInt(n))
        return false;
    if (s == 0) {
        f->setError(QString::fromLatin1(badMagic));
        return false;
    }
    m_value = double(n) / s;
    return true;
}
