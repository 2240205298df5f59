#pragma once
// A modal progress window for the workspace's long commands (joining
// shapes, making the projects), handed to the model as its progress
// reporter: the count advances the bar and lets the window repaint, and the
// cancel button is seen through wasCancelled.
#include "foundation/runtime/AppHooks.h"

#include "foundation/ui/ProgressWindow.h"

#include <functional>

namespace dxf {

class DXFProgress : public ProgressReporter
{
public:
    DXFProgress(QWidget* parent, const QString& objectName, const QString& caption, const QString& label,
                const QString& cancelText, int total);

    void setCaption(const QString& caption) override { _dialog.setWindowTitle(caption); }
    void setLabel(const QString& label) override { _dialog.setLabelText(label); }
    void setTotal(int total) override { _dialog.setMaximum(total); }
    void setCount(int count) override;
    int getTotal() const override { return _dialog.maximum(); }
    int getCount() const override { return _dialog.value(); }
    void show() override { _dialog.show(); }
    void hide() override { _dialog.hide(); }
    bool wasCancelled() const override { return _dialog.wasCanceled(); }

    ProgressWindow& dialog() { return _dialog; }

private:
    ProgressWindow _dialog;
};

// Runs the job on a worker thread under the import's progress window
// (runOnWorker); false when it was cancelled, or when it failed by an
// exception, which is told in a box with the caption as its title.
bool runWithProgress(QWidget* parent, const QString& caption, const QString& label, const char* name,
                     const std::function<void(ProgressReporter*)>& job, int showAfterMs = 300);

} // namespace dxf
