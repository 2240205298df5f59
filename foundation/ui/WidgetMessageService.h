#pragma once
// The message boxes of the program: the toolkit's modal box with up to three
// text buttons. Installed by the program at start-up.
#include "foundation/messages/QelMessageBox.h"

class WidgetMessageService : public MessageService
{
public:
    int show(Kind kind, QWidget* parent, const QString& caption, const QString& text,
             const QString& button0Text, const QString& button1Text, const QString& button2Text,
             int defaultButtonNumber, int escapeButtonNumber) override;

    // Installs one process-wide instance.
    static void installDefault();
};
