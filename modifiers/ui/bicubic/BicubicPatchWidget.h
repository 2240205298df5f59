#pragma once
// The bicubic patch panel: a copy of the carving, centred on a board of its
// own, in a 3D editing canvas where the user can look at it and use the
// canvas's tools. The editor is a frame only: Preview does nothing, and OK
// and Cancel both close it without writing anything back.
#include "modifiers/ui/bicubic/VBicubicPatchWidget.h"
#include "modifiers/ui/canvas/EditWin.h"

#include <memory>

class BicubicPatch;
class BicubicPatchWidget;
class Carving;
class EditorSession;

class BicubicPatchWin : public EditWin3d
{
    Q_OBJECT
public:
    BicubicPatchWin(ViewArea* area, BicubicPatchWidget* panel, EditorHost* host, const char* name = "bicubicPatchWin",
                    Qt::WindowFlags flags = {});
    BicubicPatchWidget* panel() const { return m_panel; }

private:
    BicubicPatchWidget* m_panel;
};

class BicubicPatchWidget : public VBicubicPatchWidget
{
    Q_OBJECT
public:
    BicubicPatchWidget(Carving* carving, EditorHost* host, QWidget* parent = nullptr,
                       const char* name = "BicubicPatchWidget", Qt::WindowFlags flags = {});
    ~BicubicPatchWidget() override;

    BicubicPatchWin* canvas() const { return m_canvas; }
    BicubicPatch* patch() const { return m_patch.get(); }

public slots:
    void okPressed() override;
    void cancelPressed() override;
    void doPreview() override;

signals:
    void finished();

private:
    void createBicubicPatch();
    void close();

    Carving* m_carving;
    BicubicPatchWin* m_canvas = nullptr;
    std::unique_ptr<BicubicPatch> m_patch;
    std::unique_ptr<EditorSession> m_session;
};
