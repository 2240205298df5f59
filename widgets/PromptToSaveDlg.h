#pragma once
// The three-way question before unsaved work is thrown away: exec() gives 1
// for Save, 2 for Don't Save and 0 for Cancel (or a closed window).
#include "widgets/VPromptToSaveDlg.h"

class PromptToSaveDlg : public VPromptToSaveDlg
{
    Q_OBJECT
public:
    enum Result { Cancel = 0, Save = 1, DontSave = 2 };

    explicit PromptToSaveDlg(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                             Qt::WindowFlags fl = {});
    // The message is shown as rich text in one centred paragraph.
    PromptToSaveDlg(const QString& message, const QString& caption, QWidget* parent = nullptr,
                    const char* name = nullptr, bool modal = false, Qt::WindowFlags fl = {});

public slots:
    void doNotSave();
};
