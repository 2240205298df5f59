#pragma once
// The carve-on-scan dialog: prepares the relief a board is made from when
// the machine scanned a surface. It shows the scan's size, takes the depth,
// the number of smoothing passes and the "Conform rasters" flag, and
// previews the smoothed relief in 3D, recomputed from the scan whenever the
// passes change. Its opener reads depth, passes, flag and smoothedPattern
// after an accepted run. Both openers work in inches.
#include "dialogs/board/VVezozOvEridDialog.h"
#include "relief/pattern/Pattern.h"

#include <memory>

class GlApi;
class PatternWin;

class VezozOvEridDialog : public VVezozOvEridDialog
{
    Q_OBJECT

public:
    // The preview draws through the given OpenGL interface, or the real one
    // when none is given.
    VezozOvEridDialog(QWidget* parent, const Pattern& scan, std::unique_ptr<GlApi> gl = {});
    ~VezozOvEridDialog() override;

    // Smooths the scan by that many passes into smoothedPattern.
    void applyFilter(int passes);

    void setDepth(double inches);
    // The depth the user chose, in inches.
    double depth() const;
    void setFilterSteps(int passes);
    int filterSteps() const;
    void setConform(bool on);
    bool conform() const;
    // The scan's size in inches, shown with two decimals.
    void setWidthLabel(double inches);
    void setHeightLabel(double inches);

    Pattern scanPattern;
    Pattern smoothedPattern;
    PatternWin* previewWin = nullptr;

public slots:
    void doPreview(int passes) override;

protected:
    void resizeEvent(QResizeEvent* e) override;
};
