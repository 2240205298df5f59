#pragma once
// The dialog every new document starts from: a flat board or a rotary
// piece, its three sizes in inches or centimetres, checked against the
// machine's limits and turned into the board grid. The last accepted sizes
// of each kind are remembered and offered next time.
//
// The opener runs it modally, then reads the results below and the measure
// system (the current index of scaleBox: 0 inches, 1 metric) and builds the
// board itself.
#include "dialogs/board/VNewDialog.h"

class NewDialog : public VNewDialog
{
    Q_OBJECT

public:
    static constexpr const char* widthKey = "/new/width";
    static constexpr const char* heightKey = "/new/height";
    static constexpr const char* depthKey = "/new/depth";
    static constexpr const char* lengthKey = "/new/length";
    static constexpr const char* diameterKey = "/new/diameter";
    static constexpr const char* partOffKey = "/new/partoff";

    explicit NewDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = true);
    // Remembers the sizes of the page shown when the dialog was accepted.
    ~NewDialog() override;

    // "in" when standard, else "cm".
    void setScaleBox(bool standard);
    void setRotaryEnabled(bool enabled);

    // Results, written by an accepted OK. A flat board (type 0): cells along
    // its length (width), across it (height) and through it (depth). A
    // rotary piece (type 1): its circumference (width), length (height),
    // radius (depth) and part-off radius.
    int boardType = 0;
    int unitsPerMeasure = 0;
    int width = 0;
    int height = 0;
    int depth = 0;
    int partOffRadius = 0;

public slots:
    void okPressed() override;
    void help() override;
    void tabChanged(QWidget* page) override;

private:
    QWidget* m_acceptedPage = nullptr;
};
