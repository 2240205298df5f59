#pragma once
// An icon from the program's embedded pictures (":/icons/"): the word with
// "_22.png" and "_32.png" for the normal look and "_22BW.png" and
// "_32BW.png" for the disabled one; pictures not found are left out, so a
// word without any gives a null icon.
#include <QIcon>
#include <QString>

QIcon iconSet(const QString& word);
