#pragma once
// The brush chooser of the pattern editor's brush toolbar: one toggle action
// per brush of the collection, the shapes in one group and the carving
// brushes in the other, each showing a picture of its brush, and the brush
// an action stands for.
#include <QIcon>
#include <QObject>
#include <vector>

class ComboAction;
class QAction;
class QActionGroup;
class QToolBar;
class QWidget;

// A child of the window, which deletes it.
class BrushChooser : public QObject
{
    Q_OBJECT
public:
    // Adds the actions (in collection order) to the groups and the toolbar.
    BrushChooser(QWidget* owner, QActionGroup* shapes, QActionGroup* carving, QToolBar* bar);

    // The brush of an action; -1 when the action is none of the chooser's.
    int brushOf(const QAction* action) const;
    // Shows a brush as the chosen one.
    void setCurrent(int brush);
    const std::vector<QAction*>& actions() const { return m_actions; }
    // The toolbar's pull-down of every brush, on two tabs.
    ComboAction* combo() const { return m_combo; }

    // A shape's picture is its footprint at the icon's size; a carving
    // brush's is the cross-section drawn by its profile curve.
    static QIcon brushIcon(int brush);

private:
    std::vector<QAction*> m_actions;
    ComboAction* m_combo = nullptr;
};
