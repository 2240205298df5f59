#pragma once
// Patterns dragged between widgets carry their records (the Pattern record
// and its Data record, header and detail in one stream) under one MIME type.
#include "foundation/messages/Notice.h"

#include <QMimeData>

class Pattern;
class QWidget;

class PatternDrag : public QMimeData
{
    Q_OBJECT
public:
    static const char* const mimeType;

    // Encodes the pattern; when that fails the payload is empty.
    PatternDrag(const Pattern& pattern, QWidget* dragSource = nullptr, const char* name = nullptr);
    ~PatternDrag() override;

    // The MIME type for index 0, null for any other.
    const char* format(int i) const;
    // A copy of the payload for the MIME type, else an empty array.
    QByteArray encodedData(const char* type) const;

    static bool canDecode(const QMimeData* source);
    // Reads the payload into target (name and shared data); false when it
    // held no pattern data. The questions its readers meet (a vector
    // pattern's unknown bit) take `answers`, else their defaults; what they
    // raised is added to *notices when given.
    static bool decode(const QMimeData* source, Pattern* target, const Answers& answers = Answers(),
                       Notices* notices = nullptr);
    static bool decode(const QByteArray& payload, Pattern* target, const Answers& answers = Answers(),
                       Notices* notices = nullptr);

private:
    QByteArray m_payload;
};
