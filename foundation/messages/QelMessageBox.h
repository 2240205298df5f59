#pragma once
// Modal message boxes that model code may open from any thread. A thread
// registered as silent (the preview builder's worker) gets the first
// button's answer at once and no window is shown; so does any other thread
// that is not the GUI thread, since widgets live on the GUI thread only.
// The boxes themselves are drawn by an installable service, so that tests
// and headless runs can answer them.
#include <QString>

class QWidget;

class MessageService
{
public:
    enum Kind { Critical, Question, Information, Warning };

    virtual ~MessageService() = default;

    // Shows a modal box with up to three text buttons (an empty first text
    // means "OK") and returns the number (0, 1 or 2) of the button chosen;
    // closing the box without a button gives the escape button's number,
    // or -1 without one. Called on the GUI thread only.
    virtual int show(Kind kind, QWidget* parent, const QString& caption, const QString& text,
                     const QString& button0Text, const QString& button1Text,
                     const QString& button2Text, int defaultButtonNumber, int escapeButtonNumber);

    // The installed service; without one, boxes are logged and answered
    // with their default button (the program installs the widget service).
    static MessageService* instance();
    static void install(MessageService* service);
};

class QelMessageBox
{
public:
    static int critical(QWidget* parent, const QString& caption, const QString& text,
                        const QString& button0Text = QString(), const QString& button1Text = QString(),
                        const QString& button2Text = QString(), int defaultButtonNumber = 0,
                        int escapeButtonNumber = -1);
    static int question(QWidget* parent, const QString& caption, const QString& text,
                        const QString& button0Text = QString(), const QString& button1Text = QString(),
                        const QString& button2Text = QString(), int defaultButtonNumber = 0,
                        int escapeButtonNumber = -1);
    static int information(QWidget* parent, const QString& caption, const QString& text,
                           const QString& button0Text = QString(), const QString& button1Text = QString(),
                           const QString& button2Text = QString(), int defaultButtonNumber = 0,
                           int escapeButtonNumber = -1);
    static int warning(QWidget* parent, const QString& caption, const QString& text,
                       const QString& button0Text = QString(), const QString& button1Text = QString(),
                       const QString& button2Text = QString(), int defaultButtonNumber = 0,
                       int escapeButtonNumber = -1);

    // Registers a thread (its QThread object) as silent; never undone.
    static void setSupressWidgetThread(void* thread);
    // Whether the calling thread must not show widgets: registered as
    // silent, or not the GUI thread. Progress windows ask this too.
    static bool isSupressWidgetThread();

private:
    static int ask(MessageService::Kind kind, QWidget* parent, const QString& caption,
                   const QString& text, const QString& b0, const QString& b1, const QString& b2,
                   int def, int esc);
};
