#pragma once
// The envelope editor: the carving's envelope outline on the envelope's own
// board, whose corners and sides the user drags with the ordinary board
// tools while the deformed pattern outline follows; Preview shows the bent
// relief, Reset makes the outline a rectangle again. OK attaches the edited
// envelope when it was changed (or removes the carving's envelope when it
// was reset) as one undo step; Cancel leaves the carving as it was.
#include "modifiers/ui/canvas/EditWin.h"
#include "modifiers/ui/envelope/VEnvelopeEditWidget.h"

#include <memory>

class Carving;
class EditorSession;
class Envelope;
class EnvelopeEditWidget;

class EnvelopeEditWin : public EditWin2d
{
    Q_OBJECT
public:
    EnvelopeEditWin(ViewArea* area, EnvelopeEditWidget* panel, EditorHost* host, const char* name = "envelopeEditWin",
                    Qt::WindowFlags flags = {});
    bool drawBoard(Board* board, int tag, int stepX, int stepY, bool refine, float tx, float ty, float tz,
                   const Quat& rotation) override;

private:
    EnvelopeEditWidget* m_panel;
};

class EnvelopeEditWidget : public VEnvelopeEditWidget
{
    Q_OBJECT
public:
    EnvelopeEditWidget(Carving* carving, EditorHost* host, QWidget* parent = nullptr,
                       const char* name = "EnvelopeEditWidget", Qt::WindowFlags flags = {});
    ~EnvelopeEditWidget() override;

    Envelope* envelope() const { return m_envelope; }
    EnvelopeEditWin* canvas() const { return m_canvas; }
    Carving* carving() const { return m_carving; }

public slots:
    void okPressed() override;
    void cancelPressed() override;
    void resetPressed() override;
    void doPreview();

signals:
    // OK or Cancel was pressed; the panel deletes itself next.
    void finished();

private:
    void createEnvelope();
    void close();

    Carving* m_carving;
    EnvelopeEditWin* m_canvas = nullptr;
    Envelope* m_envelope = nullptr;
    std::unique_ptr<EditorSession> m_session;
};
