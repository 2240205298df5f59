/*
 * Puts a 3D canvas into the form's view, opens an editor session around it and gives that session
 * the board of a new patch to show. OK and Cancel share one path through close(), which ends the
 * session, emits finished() and schedules the panel's deletion.
 */
#include "modifiers/ui/bicubic/BicubicPatchWidget.h"
#include "modifiers/bicubic/BicubicPatch.h"
#include "modifiers/ui/canvas/EditorSession.h"

BicubicPatchWin::BicubicPatchWin(ViewArea* area, BicubicPatchWidget* panel, EditorHost* host, const char* name,
                                 Qt::WindowFlags flags)
    : EditWin3d(area, host, name, flags), m_panel(panel)
{
}

BicubicPatchWidget::BicubicPatchWidget(Carving* carving, EditorHost* host, QWidget* parent, const char* name,
                                       Qt::WindowFlags flags)
    : VBicubicPatchWidget(parent, name, flags), m_carving(carving)
{
    m_canvas = new BicubicPatchWin(bicubicPatchView, this, host);
    // Must exist before createBicubicPatch(), which shows the board through it.
    m_session = std::make_unique<EditorSession>(host, this, bicubicPatchView, m_canvas,
                                                QStringLiteral("BicubicPatch"));
    createBicubicPatch();
}

BicubicPatchWidget::~BicubicPatchWidget()
{
    // The canvas lets go of the temporary board before the model deletes it.
    m_session.reset();
    m_patch.reset();
}

void BicubicPatchWidget::createBicubicPatch()
{
    m_patch = std::make_unique<BicubicPatch>(m_carving);
    m_session->showBoard(m_patch->board());
}

void BicubicPatchWidget::doPreview() {}

void BicubicPatchWidget::okPressed()
{
    close();
}

void BicubicPatchWidget::cancelPressed()
{
    close();
}

void BicubicPatchWidget::close()
{
    m_session->end();
    emit finished();
    // A child button's clicked signal is usually still running here, so the deletion waits for the
    // event loop.
    deleteLater();
}
