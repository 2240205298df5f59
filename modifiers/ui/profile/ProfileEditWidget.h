#pragma once
// The profile editor: a dock window beside the workspace holding a panel
// whose canvas shows a small board of its own, on which the user draws the
// profiles of an extruded, revolved or swept surface with the ordinary
// board tools. Guide lines show where the profile meets the carving; the fit
// buttons stretch the chosen profiles between guides. OK builds the surface
// from the selected profiles, keeps the small board's record inside it (so
// that editing the surface again brings the drawing back) and gives it to
// the target carving as one undo step; Cancel leaves the target alone.
#include "modifiers/ui/canvas/EditWin.h"
#include "modifiers/ui/profile/VProfileEditWidget.h"
#include "relief/surface/Surface.h"

#include <QDockWidget>
#include <QList>
#include <memory>
#include <vector>

class Carving;
class EditorSession;
class SmCompositeCurve;

class ProfileEditWin : public EditWin2d
{
    Q_OBJECT
public:
    enum GuideMode { NoGuides = 0, ExtrudeGuides = 1, RevolveGuides = 2, SweepGuides = 3, RailGuides = 4 };

    ProfileEditWin(ViewArea* area, EditorHost* host, const char* name = "profileEditWin",
                   Qt::WindowFlags flags = {});
    bool drawBoard(Board* board, int tag, int stepX, int stepY, bool refine, float tx, float ty, float tz,
                   const Quat& rotation) override;

    // The guides' x positions (cells from the board's left edge) with
    // their palette colours, for the guide mode and the board's width.
    QList<QPair<int, int>> guideLines(int boardWidth) const;

    double leftOffset = 0;  // cells from the centre guide to the left one
    double rightOffset = 0; // and to the right one
    double centre = 0;      // cells from the board's left edge
    int guideMode = NoGuides;
    bool sweepFlag = false;
};

class ProfileEditWidget : public VProfileEditWidget
{
    Q_OBJECT
public:
    ProfileEditWidget(Surface::Type kind, const QList<Carving*>& carvings, EditorHost* host,
                      QWidget* parent = nullptr, const char* name = "ProfileEditWidget",
                      Qt::WindowFlags flags = {});
    ~ProfileEditWidget() override;

    // Sets the guides and sizes the small board, or makes a fresh one;
    // false without a target.
    bool createBoard();
    bool loadBoardData(const QByteArray& data);
    bool saveBoardData(QByteArray& data) const;
    void setDirection(double degrees);
    double direction() const { return m_direction; }
    // Takes the direction typed in the angle box.
    void angleChanged();
    // The selected profiles on the small board's top face.
    QList<Carving*> getProfiles() const;

    ProfileEditWin* canvas() const { return m_canvas; }
    Board* board() const { return m_board.get(); }
    Carving* target() const { return m_target; }
    Carving* rail() const { return m_rail; }
    Surface::Type kind() const { return m_kind; }
    // Why the stored drawing was not used (empty: it was, or there was none).
    const QString& loadProblem() const { return m_loadProblem; }

public slots:
    void okPressed() override;
    void cancelPressed() override;
    void fitToBoardPressed() override;
    void fitToGuidelinesPressed() override;
    void fitLeftToCenterPressed() override;
    void fitCenterToRightPressed() override;
    void angleToggled(bool on) override;
    void horizontalToggled(bool on) override;
    void verticalToggled(bool on) override;
    void clearAllPressed() override;
    void reverseToggled(bool on) override;

signals:
    // OK was refused (the text says why) and the editor stays open.
    void refused(const QString& why);
    // OK or Cancel was pressed; the editor closes next.
    void finished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void prepareBoard();
    void fit(double left, double right);
    // Why OK without a selected profile would build nothing (empty: it
    // takes the carving's surface of this kind away, as asked).
    QString missingProfile() const;
    int boardWidth() const;
    // Hands the guide curves to the main canvas (none: clears them).
    void showGuideCurves(std::vector<std::unique_ptr<SmCompositeCurve>> curves);
    void close();

    QList<Carving*> m_edited;
    Carving* m_target = nullptr;
    Carving* m_rail = nullptr;
    double m_direction = 90;
    ProfileEditWin* m_canvas = nullptr;
    Surface::Type m_kind;
    EditorHost* m_host;
    std::unique_ptr<Board> m_board;
    QString m_loadProblem;
    std::unique_ptr<EditorSession> m_session;
};

// The dock window that holds the profile editor's panel: docked at the top
// or bottom of the main window, or floating, as the preference and the last
// placement say, and remembered in the settings.
class ProfileEditDockWin : public QDockWidget
{
    Q_OBJECT
public:
    ProfileEditDockWin(Surface::Type kind, const QList<Carving*>& carvings, EditorHost* host,
                       QWidget* parent = nullptr, const char* name = "ProfileEditDockWin");
    ~ProfileEditDockWin() override;

    ProfileEditWidget* panel() const { return m_panel; }
    // 0 floating, 1 top, 2 bottom: where the window went at opening.
    int placement() const { return m_placement; }

public slots:
    // Records a placement change: floating (0), top (1) or bottom (2).
    void newPlace(int place);

private:
    void place();

    ProfileEditWidget* m_panel;
    EditorHost* m_host;
    bool m_snapEdgeWas = false;
    bool m_perspectiveWas = false;
    int m_placement = 2;
};
