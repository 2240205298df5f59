#pragma once
// The tilt panel: a modeless window that tilts the selected carving about
// its horizontal and vertical axes (-100..100 each) and chooses whether the
// tilted carving's bottom is clipped. Every change is announced with
// tiltChanged(); the window around it reads the three values and sends them
// as one command. The vertical slider runs the other way from its value.
// Closing the window only asks the owner to hide it (aboutToClose()).
#include "dialogs/carving/VCarvTiltDialog.h"

class CarvTiltDialog : public VCarvTiltDialog
{
    Q_OBJECT

public:
    explicit CarvTiltDialog(QWidget* parent = nullptr);
    ~CarvTiltDialog() override;

    // Shows a selection's values (emits tiltChanged() for each change, as
    // a user change would: the owner mutes its sending meanwhile).
    void init(int horizontal, int vertical, bool clipBottom);

    int horizontalTilt() const { return m_hTilt; }
    int verticalTilt() const { return m_vTilt; }
    bool clipBottom() const { return m_clipBottom; }

public slots:
    void hSliderChanged(int value);
    void vSliderChanged(int value);
    void hLineEditChanged(int value);
    void vLineEditChanged(int value);
    void tiltMaskChanged();
    void relaySignal();

signals:
    void tiltChanged();
    void aboutToClose();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int m_hTilt = 0;
    int m_vTilt = 0;
    bool m_clipBottom = false;
};
