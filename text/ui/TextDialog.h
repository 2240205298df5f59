#pragma once
// The text tool dialog. The user types lines of text, picks a family with
// sample pictures, sets size, bold and italic, alignment, the spacing of
// single letters and lines, a bend along an arc (or, for text that follows
// a path, whether it warps to fit) and how the text is carved. While it is
// open it holds the font client and starts a glyph job for every change;
// the newest outlines come back as an event and are placed, as a preview,
// where the text goes on the board view that runs the dialog.
#include "model/board/Board.h"
#include "relief/pattern/Pattern.h"
#include "text/tool/TextCarving.h"
#include "text/ui/VTextDialog.h"

#include <QFont>
#include <QList>
#include <QMap>
#include <QPoint>
#include <memory>

class QelSpinBox;
class Runeloomerator;
class SplineData;

// What the dialog needs of the board view that runs it (the board canvas
// implements it; tests give their own).
class TextToolHost
{
public:
    virtual ~TextToolHost() = default;
    // Redraws the view (with the dialog's preview while it is shown).
    virtual void updateGL() = 0;
    // Text outlines that were left out while the dialog was open (a project
    // opened meanwhile) have just been made: the host re-renders its boards.
    virtual void deferredTextMade(int count) { (void)count; }
};

// Where on a board the text goes: board, face and position in board units.
struct TextAnchor
{
    Board* board = nullptr;
    Face face = TopFace;
    double x = 0;
    double y = 0;
};

class TextDialog : public VTextDialog
{
    Q_OBJECT
public:
    static const QString s_defaultText;
    // How long the dialog waits for the font client when another user
    // (a pattern being read on another thread) holds it.
    static int s_lockWaitMs;

    explicit TextDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = true);
    ~TextDialog() override;

    // Runs the dialog modally over the board view; 1 when accepted.
    int exec(TextToolHost* host);

    int qt3Alignment() const;
    void setQt3Alignment(int flags);
    // A copy of the preview outlines with the placement taken off (the
    // caller owns it); null without a preview.
    SplineData* rawTextSplines() const;
    // Everything an accepted run hands to the board.
    TextToolResult result() const;

    void setText(const QString& text);
    void setFont(const QFont& font);
    void setPtSize(int size);
    void setArcDegrees(int degrees);
    void setMode(Pattern::RenderMode mode);
    void setCharSpacing(int value);
    void setLineSpacing(int value);
    void setAlignment(int value);
    int modeToIndex(Pattern::RenderMode mode) const { return modeIndexMap.value(int(mode), 0); }
    Pattern::RenderMode indexToMode(int index) const
    {
        return Pattern::RenderMode(indexModeMap.value(index, 0));
    }
    const SplineData* preview() const { return previewSplines.get(); }

    QFont textFont;
    int alignment = 50;
    Pattern::RenderMode renderMode = Pattern::Raster;
    int iconTimer = 0;
    TextAnchor centerPixel;
    TextToolHost* boardWin = nullptr;
    Runeloomerator* generator = nullptr;
    std::unique_ptr<SplineData> previewSplines;
    QString lastText;
    QList<QPoint> defaultSpacing;
    QMap<int, int> modeIndexMap;
    QMap<int, int> indexModeMap;
    int fitWidth = -1;
    int fitHeight = -1;
    double fitScaleX = 0;
    double fitScaleY = 0;
    bool fitScaleValid = false;
    int angle = 0;
    bool glyphMode = false;
    QList<QPoint> spacing;
    QList<QelMath::Point2d> pathPoints;

public slots:
    void fontSelected(int index) override;
    void styleToggled() override;
    void modeSelected(int index) override;
    void leftClicked() override;
    void centerClicked() override;
    void rightClicked() override;
    void textChanged() override;
    void textClicked() override;
    void updatePreview();
    void drawPreview();
    void updateText();
    void charSpacingChanged();
    void lineSpacingChanged();
    void arcAngleChanged();
    void ptSizeChanged();
    void cursorPosChanged(int paragraph, int index) override;
    void checkIcons();
    void accept() override;

protected:
    void setVisible(bool visible) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void spacingRange(int* start, int* end) const;
    // A letter (line false) or line spacing typed into its field: checked,
    // then given to the selection's entries.
    void spacingEdited(QelSpinBox* field, bool line);
    void displayCharSpacing(const QString& text);
    void displayLineSpacing(const QString& text);
    void setFontUI();
    void getFontUI();
    bool fontExist(const QString& family) const;
    void startIconTimer();

    bool m_inTextClicked = false;
    bool m_errorShown = false;
};
