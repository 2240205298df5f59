/*
 * Builds an icon by trying four embedded pictures for the word, two sizes in each of two modes,
 * and adding just those that exist and load.
 */
#include "foundation/ui/IconSet.h"

#include <QFile>
#include <QPixmap>

QIcon iconSet(const QString& word)
{
    QIcon icon;
    auto add = [&](const QString& suffix, QIcon::Mode mode) {
        const QString path = QStringLiteral(":/icons/") + word + suffix;
        QPixmap pm;
        if (QFile::exists(path) && pm.load(path))
            icon.addPixmap(pm, mode);
    };
    add(QStringLiteral("_22.png"), QIcon::Normal);
    add(QStringLiteral("_22BW.png"), QIcon::Disabled);
    add(QStringLiteral("_32.png"), QIcon::Normal);
    add(QStringLiteral("_32BW.png"), QIcon::Disabled);
    return icon;
}
