#pragma once
// The colorization dialog: how the canvases paint heights (false colours or
// grey) and by how many steps their 256-entry palette is rotated. Every
// change goes out at once as colorChanged(); Cancel goes back to what was
// shown when the dialog opened. Created once per window, modeless.
#include "patterneditor/ui/dialogs/VColorizationDlg.h"

class CanvasView;

class ColorizationDlg : public VColorizationDlg
{
    Q_OBJECT

public:
    explicit ColorizationDlg(QWidget* parent = nullptr, const char* name = "colorizationDlg", bool modal = false);

    bool isColorOK() const { return m_colorOK; }
    // The palette's rotation now chosen.
    int offset() const;
    // Makes view follow this dialog: its palette is rebuilt in the chosen
    // mode and rotation at every change.
    void follow(CanvasView* view);

signals:
    void colorChanged(int offset);

public slots:
    void reject() override;
    void valueChanged(int value);
    void colorizationOK(int state);
    void reset();

protected:
    void showEvent(QShowEvent* e) override;

private:
    int m_savedValue = 0;
    bool m_savedNoColor = false;
    bool m_colorOK = true;
};
