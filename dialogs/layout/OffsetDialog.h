#pragma once
// The copy offset dialog: lays out copies of the selected carvings in a
// grid of columns (along x) and rows (along y), with a row indent that adds
// up or alternates, and previews the face with the carvings in green and the
// copies in yellow. The opener feeds it the face, the carvings' rectangles
// and a background tile, and on acceptance reads copyList().
#include "dialogs/layout/VOffsetDialog.h"
#include "model/property/CarvingCommands.h"

#include <QList>
#include <QPixmap>
#include <QRect>
#include <functional>

class Board;
class QPainter;

class OffsetDialog : public VOffsetDialog
{
    Q_OBJECT

public:
    // One copy's displacement from its source carving, in cells.
    struct CopyInfo
    {
        int x = 0;
        int y = 0;
        bool operator==(const CopyInfo& o) const { return x == o.x && y == o.y; }
    };

    // The layout asked for, as the dialog's fields hold it: counts of
    // copies (0 for a direction that is off), lengths in the board's unit.
    struct Layout
    {
        int hCopies = 0, vCopies = 0;
        double hSpacing = 0, vSpacing = 0, indent = 0;
        bool alternate = false, hReverse = false, vReverse = false;
    };
    // The displacements of a layout on a board of `upm` cells per unit, row
    // by row from the source's row, columns in order; the source's own place
    // is never listed.
    static QList<CopyInfo> offsets(const Layout& layout, int upm);

    // Runs the dialog for a board's copy-offset request: the face, the
    // selected carvings and the default wood as the background. On OK fills
    // the copies' displacements (cells) and answers true. `run` runs the
    // prepared dialog (exec() when empty).
    static bool ask(const CarvingCommands::OffsetRequest& request, const Board* board,
                    std::vector<std::pair<Dim, Dim>>* offsets, QWidget* parent = nullptr,
                    const std::function<int(QDialog&)>& run = {});

    // With a board, the unit labels follow its unit of measure.
    explicit OffsetDialog(const Board* board = nullptr, QWidget* parent = nullptr, const char* name = nullptr,
                          bool modal = true);
    ~OffsetDialog() override;

    // The face being laid out (cells) and its cells per unit of measure.
    void setPreviewSize(int width, int height, int unitsPerUnit);
    // The rectangle of one selected carving (cells); raises each spacing to
    // at least the carving's size.
    void addPreviewObject(int x, int y, int width, int height);
    // The face's background; an empty pixmap shows the plain wood colour.
    void setPreviewTile(const QPixmap& tile);
    // An image of the program's own collection; false when there is none.
    bool setPreviewTile(const QString& name);

    // The copies asked for; rebuilt on every call.
    const QList<CopyInfo>& copyList();

    int hCopies() const;
    int vCopies() const;
    double hSpacing() const;
    double vSpacing() const;
    double vIndent() const;
    bool vIndentAlt() const;
    bool hReverse() const;
    bool vReverse() const;

    // Paints the preview into a widget of the given size.
    void paintPreview(QPainter& painter, const QSize& size);

public slots:
    void activate() override;
    void drawPreview() override;
    void help() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Layout layout() const;

    int m_previewWidth = 100;
    int m_previewHeight = 100;
    int m_unitsPerUnit = 10;
    QList<QRect> m_objects;
    QList<CopyInfo> m_copies;
    QPixmap m_tile;
    // The enabled states activate() last set, to repaint only on a change.
    int m_groupState = -1;
};
