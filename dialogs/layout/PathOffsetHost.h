#pragma once
// What the live path offset dialog needs of the window around it: apply an
// offset to the active board's selection as one undo step, and take exactly
// that step back again. A step is identified by its board and its place on
// that board's undo stack, so that the dialog never undoes another edit or
// another board's step.
#include "foundation/math/Segment.h"
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtGlobal>

class DocumentController;

class PathOffsetHost
{
public:
    // One applied offset: the document it went into and a number that the
    // host gave that step. A default step stands for "nothing applied".
    struct Step
    {
        const void* document = nullptr;
        quint64 serial = 0;
        bool isValid() const { return document != nullptr && serial != 0; }
    };

    virtual ~PathOffsetHost() = default;
    // Offsets the selection of the active board by `distance` (in the
    // board's unit; negative: the other side) as one undo step; an invalid
    // step when nothing was applied (no board, nothing to offset).
    virtual Step applyPathOffset(double distance, QelMath::FilletType fillet) = 0;
    // Whether `step` is still the last change of its document, and the
    // document still there.
    virtual bool isLastStep(const Step& step) const = 0;
    // Takes back `step`; only while it is the last change.
    virtual bool undoStep(const Step& step) = 0;
    // Whether the board measures in centimetres; false when the host does
    // not know (the application's active board then tells).
    virtual bool knowsUnit(bool* metric) const { return false; }
    // Why the last applyPathOffset applied nothing, for the user; empty when
    // it applied an offset (or there was nothing to offset).
    virtual QString refusal() const { return QString(); }
};

// The host over one document: the offset goes through the property record
// as the step "Edit Carving"; any change of the document after it (an edit,
// an undo, a redo, another board) makes the step no longer the last.
class DocumentPathOffset : public QObject, public PathOffsetHost
{
    Q_OBJECT
public:
    explicit DocumentPathOffset(DocumentController* document, QObject* parent = nullptr);

    Step applyPathOffset(double distance, QelMath::FilletType fillet) override;
    bool isLastStep(const Step& step) const override;
    bool undoStep(const Step& step) override;
    bool knowsUnit(bool* metric) const override;
    QString refusal() const override { return m_refusal; }

private:
    QString m_refusal;
    QPointer<DocumentController> m_document;
    // The last step applied here, while nothing has changed the document
    // since; 0 otherwise.
    quint64 m_lastSerial = 0;
    quint64 m_nextSerial = 1;
    // The undo stack's shape just after that step.
    int m_cursor = -1;
    int m_events = -1;
};
