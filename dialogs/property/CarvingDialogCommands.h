#pragma once
// The carving commands whose values are chosen in a dialog rather than in
// the property bar: the routing bit, the cut profile, tabs, the cut-out
// settings and the edge rout. Each dialog starts from what the bar
// remembers (its last… values), and an accepted dialog becomes one record
// that the bar applies to the selection as one undo step. The tab and
// cut-out dialogs live as long as the commands and follow every record the
// bar shows.
#include "model/board/Face.h"
#include "model/property/CarvingInfo.h"
#include <QObject>
#include <QPointer>
#include <functional>

class Board;
class CutOutDialog;
class DocumentController;
class PropertyPanel;
class QDialog;
class QWidget;
class TabDialog;

class CarvingDialogCommands : public QObject
{
    Q_OBJECT
public:
    CarvingDialogCommands(PropertyPanel& panel, QWidget* window);
    ~CarvingDialogCommands() override;

    // Runs a prepared dialog modally (exec() by default; tests answer it).
    std::function<int(QDialog&)> run;
    // The face the active view shows (the dialogs' limits depend on it).
    Face face = TopFace;

    void selectBit();
    void selectProfile();
    void placeTabs();
    void editCutout();
    void edgeRout();

    // The dialogs kept between runs (made on first use).
    CutOutDialog* cutOutDialog();
    TabDialog* tabDialog();

    // Follows a record the bar shows: the hidden cut-out dialog and the
    // tab dialog take the selection's values.
    void showRecord(const Board* board, const CarvingInfo& info);

private:
    DocumentController* document() const;
    const Board* board() const;
    int exec(QDialog& dialog);

    PropertyPanel& m_panel;
    QPointer<QWidget> m_window;
    CutOutDialog* m_cutOut = nullptr;
    TabDialog* m_tabs = nullptr;
};
