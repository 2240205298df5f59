#pragma once
// After a dialog of the main window closes, the keys go to the board canvas
// again, as after a modifier editor: Ctrl+Z and Ctrl+Y then undo and redo
// what the dialog did instead of editing the text of whichever field the
// toolkit hands the focus back to. Message boxes and progress windows are
// left alone: they come and go while the user types in a field.
#include <QObject>
#include <functional>

class QWidget;

class DialogFocusReturn : public QObject
{
public:
    // `window`: the main window, whose dialogs are watched; `focus` gives
    // the focus to its board canvas.
    DialogFocusReturn(QWidget* window, std::function<void()> focus);
    ~DialogFocusReturn() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool watches(const QWidget* dialog) const;

    QWidget* m_window;
    std::function<void()> m_focus;
};
