#pragma once
// The property input bar of the selected carvings, both ways: a record read
// back from the board sets the fields, check boxes and the feather choice
// (showCarvingInfo); a field edited or a box clicked builds a record with
// that one property and applies it to the document as one "Edit Carving"
// step (sendCarvingInfo), then shows the board's answer again.
//
// Enabled means every selected carving has the property; a field whose
// carvings differ is empty but enabled; a check box whose carvings differ is
// unchecked with blue text. Lengths show in the board's unit (inch or
// centimetre), feather in inches.
#include "dialogs/property/PropertyControls.h"
#include "foundation/math/Dim.h"
#include "model/board/Face.h"
#include "model/document/DocumentController.h"
#include "model/property/CarvingInfo.h"
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

class Bit;
class Board;
class CarvingCommands;
class DocumentController;

class PropertyPanel : public QObject, public PropertyControls
{
    Q_OBJECT
public:
    enum class LengthMode { Length, Height, Inset };
    enum class AngleMode { Angle, RadiusDiameter };

    // Drives the given controls; `window` parents the pop-ups it opens.
    // With connectControls the fields' Return, the boxes' clicks and the
    // feather group reach the slots below; a window that already routes
    // its controls to slots of its own passes false and calls them.
    PropertyPanel(const PropertyControls& controls, QWidget* window, bool connectControls = true);

    // The document the bar edits (null: none; the bar shows an empty
    // record) and the window's commands for dialog-driven edits.
    void setDocument(DocumentController* doc, CarvingCommands* commands = nullptr);
    DocumentController* document() const { return m_doc; }
    // Shows a record for a board (null: none).
    void showCarvingInfo(const Board* board, const CarvingInfo& info);
    // Reads the document's selection back and shows it.
    void refresh();
    // Applies a record to the document's board; with readControls the
    // values of its set properties come from the fields. Does nothing while
    // a record is being shown, or without a board. True when applied.
    bool sendCarvingInfo(CarvingInfo info, bool readControls);

    // The trim tool is current: the angle field gives way to Auto-Join.
    void setTrimTool(bool on);
    // Asks for a custom feather in inches, preloaded (the value-entry
    // pop-up); false when cancelled.
    std::function<bool(double* value)> askCustomFeather;

    // What the bar remembers for the dialogs (board units; a maximum pass
    // depth of 65535 means none).
    LengthMode lengthBoxMode = LengthMode::Length;
    bool heightInUnits = true;
    AngleMode angleBoxMode = AngleMode::Angle;
    bool diameterMode = false;
    bool autoJoin = true;
    bool featherPromptPending = false;
    bool reverseProfileShown = false;
    Bit* lastBit = nullptr;
    int lastProfile = 0;
    Dim lastDepth = 0, lastInset = 0, lastCutMaxPassDepth = 0, lastRoutMaxPassDepth = 0;
    bool updatingCarvingInfo = false;
    // The face shown in the window's active view: the board's depth seen
    // from it bounds the depth field.
    Face face = TopFace;
    // The record last shown.
    const CarvingInfo& shown() const { return m_shown; }

    // The path-offset command: the distance the dialog opens with (one inch
    // in the board's unit) and the record of a distance in the board's unit
    // with a corner style.
    static double defaultOffsetDistance(const Board* board);
    static CarvingInfo pathOffsetRecord(const Board* board, double distance, QelMath::FilletType fillet);

    // Field helpers: lengths in board units shown in the board's unit.
    static Dim getUnitBox(const QLineEdit* field, int unitsPerMeasure);
    static void setUnitBox(QLineEdit* field, Dim value, int unitsPerMeasure);
    static int getIntBox(const QLineEdit* field);
    static void setIntBox(QLineEdit* field, int value);

signals:
    // A record was applied and the document reported a change.
    void carvingInfoSent(const CarvingInfo& info);
    // A record was shown (board null: none), for the window's actions.
    void carvingInfoShown(const Board* board, const CarvingInfo& info);

public slots:
    void carvingWidthChanged();
    void carvingHeightChanged();
    void carvingDepthChanged();
    void carvingLengthChanged();
    void carvingAngleChanged();
    void piercedChanged();
    void flattenChanged();
    void conformChanged();
    void floorFeatherChanged();
    void featherSelected(QAction* action);
    void carvingCheckChanged();

private:
    const Board* board() const;
    int unitsPerMeasure() const;
    // Whether the depth field's value is one the bit dialog would take.
    bool depthFits() const;
    void showFeather(const CarvingInfo& info, float unitsPerInch, bool enabled);
    static void setCheck(QCheckBox* box, std::optional<bool> value, bool condition, bool mixed);

    QPointer<QWidget> m_window;
    QPointer<DocumentController> m_doc;
    CarvingCommands* m_commands = nullptr;
    CarvingInfo m_shown;
    bool m_trim = false;
};
