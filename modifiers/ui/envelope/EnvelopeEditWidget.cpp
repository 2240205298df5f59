#include "modifiers/ui/envelope/EnvelopeEditWidget.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "modifiers/envelope/Envelope.h"
#include "modifiers/ui/canvas/EditorSession.h"
#include "relief/vector/SplineData.h"
#include "views/area/ViewArea.h"
#include "views/gl/GLDrawSink.h"

#include <QPushButton>
#include <QTimer>

// ------------------------------------------------------------------ canvas

EnvelopeEditWin::EnvelopeEditWin(ViewArea* area, EnvelopeEditWidget* panel, EditorHost* host, const char* name,
                                 Qt::WindowFlags flags)
    : EditWin2d(area, host, name, flags), m_panel(panel)
{
}

bool EnvelopeEditWin::drawBoard(Board* board, int tag, int stepX, int stepY, bool refine, float tx, float ty,
                                float tz, const Quat& rotation)
{
    const bool drawn = EditWin2d::drawBoard(board, tag, stepX, stepY, refine, tx, ty, tz, rotation);
    Envelope* e = m_panel ? m_panel->envelope() : nullptr;
    if (!e || !board)
        return drawn;
    const GlMat face = calcFaceMatrix(board, 0, tx, ty, tz, rotation);
    endDraw();
    pushMatrix();
    multMatrix(face);
    // The pattern's outline as the envelope bends it, where it lies on the
    // envelope's board.
    if (const SplineData* deformed = e->getDeformedSplines()) {
        setLineType(2);
        setColor(2);
        setLineWidth(3);
        const SplineData placed = deformed->translated(e->originToCorner());
        placed.update();
        GLDrawSink sink(*this);
        sink.setLineWidth(3);
        placed.draw(sink);
    }
    endDraw();
    popMatrix();
    return drawn;
}

// ------------------------------------------------------------------- panel

EnvelopeEditWidget::EnvelopeEditWidget(Carving* carving, EditorHost* host, QWidget* parent, const char* name,
                                       Qt::WindowFlags flags)
    : VEnvelopeEditWidget(parent, name, flags), m_carving(carving)
{
    m_canvas = new EnvelopeEditWin(envelopeEditView, this, host);
    m_session = std::make_unique<EditorSession>(host, this, envelopeEditView, m_canvas,
                                                QStringLiteral("EnvelopeEdit"));
    connect(previewButton, &QPushButton::clicked, this, &EnvelopeEditWidget::doPreview);
    createEnvelope();
}

EnvelopeEditWidget::~EnvelopeEditWidget()
{
    m_session.reset();
    if (m_carving)
        m_carving->setDirty();
    // One the carving holds, or took and its board keeps (undone since), is
    // not the editor's.
    const Board* b = m_carving ? m_carving->board() : nullptr;
    if (!m_carving || (m_carving->envelope != m_envelope && !(b && b->adopted(m_envelope))))
        delete m_envelope;
}

void EnvelopeEditWidget::createEnvelope()
{
    m_envelope = m_carving && m_carving->envelope ? new Envelope(*m_carving->envelope) : new Envelope(m_carving);
    // The outline is selected at once, so that its vertices can be dragged.
    if (m_envelope->outline())
        m_envelope->outline()->setSelected(true, true);
    m_session->showBoard(m_envelope->board());
    // The relief shows at once, in the envelope as it stands, not a plain
    // board until Preview is pressed: once the canvas has taken the board
    // (a render asked for before that is dropped).
    QTimer::singleShot(0, this, &EnvelopeEditWidget::doPreview);
}

void EnvelopeEditWidget::doPreview()
{
    // (The preview asked for at opening may come after OK or Cancel: the
    // envelope may be the carving's by then.)
    if (m_session->ended())
        return;
    m_envelope->genPreview();
    m_canvas->update(false);
}

void EnvelopeEditWidget::resetPressed()
{
    m_envelope->reset();
    m_envelope->board()->render();
    m_envelope->applied = false;
    m_canvas->update(false);
}

void EnvelopeEditWidget::okPressed()
{
    Envelope* chosen = m_envelope->applied ? m_envelope : nullptr;
    // A new envelope left as it was attaches nothing and removes nothing:
    // no step is recorded.
    if (m_carving && m_carving->envelope != chosen)
        m_session->apply([this, chosen] {
            m_carving->setEnvelope(chosen);
            m_carving->setDirty();
            return true;
        });
    close();
}

void EnvelopeEditWidget::cancelPressed()
{
    close();
}

void EnvelopeEditWidget::close()
{
    m_session->end();
    emit finished();
    deleteLater();
}
