#pragma once
// Geometry a modifier cannot work with (a side of an envelope without
// samples, a segment kind it does not know, a node a vector group could not
// take). The board's update and render catch it, log its text and carry on
// with an empty result for the carving concerned.
#include <QString>

#include <stdexcept>

class ModifierError : public std::runtime_error
{
public:
    explicit ModifierError(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};
