#pragma once
// The depth profile dialog: how deep a vector carving's cut runs along its
// outline. Choosing a profile picture also chooses the bit (the 90 degree
// V-groove or the 1/2 inch ballnose); "No Profile" chooses none. The opener
// reads the results after an accepted run.
#include "dialogs/cut/VCarvingCutDialog.h"

class Bit;

class CarvingCutDialog : public VCarvingCutDialog
{
    Q_OBJECT

public:
    explicit CarvingCutDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = true);

    // Shows the current profile: the ballnose row for a ballnose bit, the
    // V-groove row otherwise; "No Profile" when none matches. The depth is
    // the opener's to fill.
    void setProfile(Bit* bit, int profile, float depth);
    // Runs the profile the other way: flips `reversed` and mirrors every
    // picture of the dialog.
    void reverseProfile();

    bool metric = false;
    // Results of an accepted run; depth in the display unit.
    Bit* profileBit = nullptr;
    float profileDepth = 0;
    int profile = 0;
    bool reversed = false;

public slots:
    void accept() override;
    void help() override;
    void reverseCut_btn_clicked() override;
    void removeProfile() override;
    void addProfile() override;
};
