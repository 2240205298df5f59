#pragma once
// Pictures of windows, dialogs and views kept as test artifacts: PNG files
// in $QEL_SCREENSHOT_DIR, or in "screenshots" below the folder the test runs
// in (CTest runs a library's tests in its build folder).
#include <QDir>
#include <QImage>
#include <QString>
#include <QtGlobal>

namespace screenshot {

inline QString folder()
{
    const QString asked = qEnvironmentVariable("QEL_SCREENSHOT_DIR");
    return asked.isEmpty() ? QDir::current().filePath(QStringLiteral("screenshots")) : asked;
}

// Writes <folder>/<name>.png; returns the path, or an empty string when it
// could not be written.
inline QString save(const QImage& image, const QString& name)
{
    const QString dir = folder();
    if (!QDir().mkpath(dir))
        return QString();
    const QString path = QDir(dir).filePath(name + QStringLiteral(".png"));
    return image.save(path) ? path : QString();
}

} // namespace screenshot
