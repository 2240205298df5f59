#pragma once
// The picture the import dialogs take from a file: asked for in the folder
// of the last picture, read with the import's size limit, remembered for
// the next time. A file that is no picture says so in a "Format Error" box.
#include <QImage>
#include <QString>

class QWidget;

// The picture chosen, or a null image (cancelled, or not a picture); path
// receives the file's path when given.
QImage choosePicture(QWidget* parent, QString* path = nullptr);
