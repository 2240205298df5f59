#pragma once
// The live path offset dialog: every change replaces the offset it applied
// last, so the board always shows the current distance, side and fillet.
// It keeps the step of the offset it applied and takes it back only while
// that step is still the last change of its board; after any other edit a
// change applies a fresh offset and leaves the earlier one alone. OK keeps
// the offset, Cancel takes it back, closing the window keeps it; the
// dialog deletes itself in each case.
#include "dialogs/layout/PathOffsetHost.h"
#include "dialogs/layout/VPathOffsetDialog.h"

class PathOffsetDialog : public VPathOffsetDialog
{
    Q_OBJECT

public:
    // `host` applies and takes back the offsets; it must outlive the dialog
    // or be deleted with its parent.
    explicit PathOffsetDialog(PathOffsetHost* host, QWidget* parent = nullptr, const char* name = nullptr,
                              bool modal = false);
    ~PathOffsetDialog() override;

    // Applies the first offset with the default values and shows the dialog.
    void start();

    float distance() const { return m_distance; }
    bool flipped() const { return m_flip; }
    QelMath::FilletType fillet() const { return m_fillet; }
    bool isMetric() const { return m_metric; }
    // The step of the offset applied last.
    PathOffsetHost::Step lastStep() const { return m_step; }

public slots:
    void setDistance() override;
    void setFlip() override;
    void setFillet() override;
    void accept() override;
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Takes back the offset applied last (while it is still the board's
    // last step) and applies one with the current values.
    void applyOffset();
    void apply();
    void finish(int result);

    PathOffsetHost* m_host;
    PathOffsetHost::Step m_step;
    float m_distance = 1.0f;
    bool m_metric = false;
    bool m_flip = false;
    QelMath::FilletType m_fillet = QelMath::Corner;
    bool m_finished = false;
};
