#pragma once
// An emulated memory card for the window tests that reach the card roads.
// Kept apart from the window fixture: the card's file system names a
// struct that <fcntl.h> names too.
#include "machine/card/FlashFs.h"
#include "machineroads/upload/CardRoads.h"

#include <QFile>
#include <QTemporaryDir>

namespace shelltest {

// An emulated memory card in place of the programmer, for a test's length.
struct CardImage
{
    CardImage()
    {
        qputenv("QEL_CARD_IMAGE", QFile::encodeName(dir.filePath(QStringLiteral("card.img"))));
        flash_reset();
        ready = useEmulatedCardIfConfigured();
        qunsetenv("QEL_CARD_IMAGE");
    }
    ~CardImage()
    {
        forgetEmulatedCard();
        flash_reset();
    }
    QTemporaryDir dir;
    bool ready = false;
};

} // namespace shelltest
