#pragma once
// The preferences dialog. Its opener fills it from the settings store and
// the running program's state (Preferences::read, then setPreferences),
// runs it, and on acceptance writes preferences() back and applies them.
// The profile editor's page is built but never shown: its dock choice
// passes through unchanged.
#include "dialogs/board/VPreferencesDialog.h"
#include "model/settings/Preferences.h"

class PreferencesDialog : public VPreferencesDialog
{
    Q_OBJECT

public:
    explicit PreferencesDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = true,
                               Qt::WindowFlags flags = Qt::WindowFlags());
    ~PreferencesDialog() override;

    void setPreferences(const Preferences& p);
    // What the controls show. An acceleration group with no button on keeps
    // the value it was filled with; a dock group with none on gives NoDock.
    Preferences preferences() const;

public slots:
    void help() override;

private:
    Preferences m_filled;
};
