#pragma once
// The pattern trajectory editor: up to two relief patterns repeated along
// one carving's outline. The panel works on a copy of the carving's
// trajectory (or a new one), shows the patterns' outline copies along the
// path on the trajectory's editing board, lets the user drag the first copy
// of each pattern by its handle, previews the relief, and on OK hands the
// trajectory to the carving as one undo step; Cancel leaves the carving as
// it was.
#include "modifiers/ui/canvas/EditWin.h"
#include "modifiers/ui/trajectory/VPatternTrajectoryWidget.h"

#include <memory>

class Carving;
class EditorSession;
class PatternBundle;
class PatternTrajectory;
class PatternTrajectoryWidget;

class PatternTrajectoryWin : public EditWin2d
{
    Q_OBJECT
public:
    // A press on a placement handle drags that bundle's first copy.
    enum { DragBundle = 90 };

    PatternTrajectoryWin(ViewArea* area, PatternTrajectoryWidget* panel, EditorHost* host,
                         const char* name = "patternTrajectoryWin", Qt::WindowFlags flags = {});
    InputMode mousePress(QMouseEvent* e) override;
    bool mouseMove(QMouseEvent* e, InputMode& mode, const QPoint& last) override;
    bool mouseRelease(QMouseEvent* e, InputMode mode) override;
    bool drawBoard(Board* board, int tag, int stepX, int stepY, bool refine, float tx, float ty, float tz,
                   const Quat& rotation) override;
    bool isDragging() const { return m_dragging; }

private:
    // Each copy's outline (the first in `colour`, the others yellow) and
    // the first copy's handle.
    void drawBundle(PatternBundle* bundle, const double* faceMatrix, int colour);

    PatternTrajectoryWidget* m_panel;
    PatternBundle* m_dragged = nullptr;
    bool m_dragging = false;
};

class PatternTrajectoryWidget : public VPatternTrajectoryWidget
{
    Q_OBJECT
public:
    PatternTrajectoryWidget(Carving* carving, EditorHost* host, QWidget* parent = nullptr,
                            const char* name = "PatternTrajectoryWidget", Qt::WindowFlags flags = {});
    ~PatternTrajectoryWidget() override;

    // Called by the canvas while a handle is dragged, and when it draws or
    // a drag ends.
    void moveBundle(PatternBundle* bundle, int x, int y);
    void updateTrajectory(bool preview);
    // Renders the editing board again when the relief preview is shown
    // (which puts the outlines back), and marks the placements stale.
    void markTrajectoryDirty();

    PatternTrajectory* trajectory() const { return m_trajectory; }
    PatternTrajectoryWin* canvas() const { return m_canvas; }
    Carving* carving() const { return m_carving; }
    PatternBundle* bundle(int slot) const { return slot == 1 ? m_bundle1 : m_bundle2; }
    bool previewShown() const { return m_previewShown; }
    // 1 or 2: the slot whose pattern button is on.
    int selectedSlot() const;

public slots:
    void okPressed() override;
    void cancelPressed() override;
    void addPattern();
    void delPattern();
    void doPreview();
    void countChanged(const QString& text);
    void spacingChanged(const QString& text);
    void centerToggled(bool on);
    void projectedToggled(bool on);
    void tangentOffsetChanged(const QString& text);
    void normalOffsetChanged(const QString& text);
    void tiltChanged(const QString& text);
    void updateUi();

signals:
    // OK or Cancel was pressed; the panel deletes itself next.
    void finished();

private:
    struct SlotControls
    {
        QLineEdit* count;
        QLineEdit* spacing;
        QCheckBox* center;
        QLineEdit* tangent;
        QCheckBox* projected;
        QLineEdit* normal;
        QLineEdit* hTilt;
        QLineEdit* vTilt;
        QPushButton* button;
    };
    SlotControls controls(int slot) const;
    // The slot (1 or 2) whose control sent the signal, and its bundle.
    int senderSlot() const;
    PatternBundle*& slotBundle(int slot) { return slot == 1 ? m_bundle1 : m_bundle2; }
    void createTrajectory();
    void showThumbnail(int slot);
    // Checks the sender's text against its validator and colours it; true
    // when it is acceptable.
    bool acceptText(QLineEdit* edit, const QString& text);
    void repaintCanvas();
    void close();

    BoardWin* m_boardWin = nullptr;
    bool m_libraryWasHidden = false;
    Carving* m_carving;
    PatternTrajectoryWin* m_canvas = nullptr;
    PatternTrajectory* m_trajectory = nullptr;
    PatternBundle* m_bundle1 = nullptr;
    PatternBundle* m_bundle2 = nullptr;
    bool m_previewShown = false;
    EditorHost* m_host;
    std::unique_ptr<EditorSession> m_session;
};
