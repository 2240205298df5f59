// links: model
// The settings values the dialogs read. The input is a settings file (the
// store's INI text, which anyone can edit): the preferences read from it
// must stay within their ranges, and the board sizes remembered under
// "/new/*" go through the size checks as the new-board dialog sends them.
#include "fuzz/FuzzCommon.h"

#include "model/board/BoardSize.h"
#include "model/settings/Preferences.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdlib>

namespace {

void require(bool ok)
{
    if (!ok)
        std::abort();
}

double number(const QSettings& s, const char* key)
{
    bool ok = false;
    const double v = s.value(QLatin1String(key)).toDouble(&ok);
    return ok ? v : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    static QTemporaryDir dir;
    static int serial = 0;
    // A new file each time: the toolkit caches settings files by name.
    const QString path = dir.filePath(QStringLiteral("s%1.ini").arg(++serial));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            return 0;
    }
    {
        QSettings s(path, QSettings::IniFormat);
        const Preferences p = Preferences::read(s, Preferences());
        require(p.ambient >= 0 && p.ambient <= 4);
        require(p.lightPos >= Preferences::TopLeft && p.lightPos <= Preferences::BottomRight);
        require(p.perspective >= 1 && p.perspective <= 5);
        require(p.hwAccel >= Preferences::AccelAuto && p.hwAccel <= Preferences::AccelOff);

        for (bool metric : {false, true}) {
            BoardSize::FlatGrid flat;
            const BoardSize::Verdict v = BoardSize::checkFlat(number(s, "/new/width"), number(s, "/new/height"),
                                                              number(s, "/new/depth"), metric, &flat);
            require(flat.unitsPerMeasure == (metric ? 50 : 128));
            if (v == BoardSize::Fits)
                require(flat.length > 0 && flat.width > 0 && flat.thickness > 0);
            BoardSize::RotaryGrid rotary;
            BoardSize::checkRotary(number(s, "/new/length"), number(s, "/new/diameter"), number(s, "/new/partoff"),
                                   metric, &rotary);
            (void)BoardSize::flatMessage(v);
        }
    }
    QFile::remove(path);
    return 0;
}
