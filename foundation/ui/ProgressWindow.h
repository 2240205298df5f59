#pragma once
// A progress window that never shows itself over a question.
//
// QProgressDialog shows itself from a timer of its own once its minimum
// duration has passed, counted from its construction and again from each
// value set at its minimum, and from setValue() once the work looks long,
// even while its owner keeps it hidden to ask the user something. Shown
// modal over an open message box, it blocks that box: the question takes no
// click or key and the program is stuck. This window is shown only by its
// own show() (the owner's word), or by showAfter() once the delay has passed
// and no other window is asking anything; whatever else tries to show it is
// ignored.
#include <QDeadlineTimer>
#include <QProgressDialog>
#include <QTimer>

class ProgressWindow : public QProgressDialog
{
    Q_OBJECT
public:
    ProgressWindow(
        const QString& label, const QString& cancelText, int minimum, int maximum, QWidget* parent = nullptr);

    // Shows the window now. (Hides QWidget::show(): called through a base
    // class, the window stays hidden.)
    void show();
    // Shows the window once `ms` have passed, as soon as no other modal
    // window (a box, a dialog the window is not part of) is open; hiding
    // it meanwhile drops the wait.
    void showAfter(int ms);
    // Whether a showAfter() is still waiting.
    bool showPending() const { return m_delay.isActive(); }
    // For work that runs on the window's thread without letting events run
    // (its timer cannot fire): shows the window once showAfter()'s delay
    // has passed. Called with each step of the work.
    void showIfDue();

    void setVisible(bool visible) override;

private:
    void showWhenFree();
    // A modal window open that this one is not part of: showing now would
    // cover it and take its input.
    bool otherModalOpen() const;

    QTimer m_delay;
    QDeadlineTimer m_due;
    bool m_showing = false;
};
