#pragma once
// Asks how far a relief's STL mesh may be simplified before it is written:
// a target triangle count (a field and a slider kept in step) and a maximum
// error in inches. A value typed into a field takes effect on Return, Enter
// or leaving the field; Return and Enter never close the dialog.
#include "stl/ui/VStlExportDialog.h"

class StlExportDialog : public VStlExportDialog
{
    Q_OBJECT

public:
    StlExportDialog(unsigned int initialTriangles, unsigned int targetTriangles, double maxError,
                    QWidget* parent = nullptr, const char* name = nullptr, bool modal = true,
                    unsigned int flags = 0);
    ~StlExportDialog() override;

    unsigned int targetTriangles() const { return m_targetTriangles; }
    double maxError() const { return m_maxError; }

    // The starting values the pattern editor's export passes: two triangles
    // per cell of a w x h height map, a target of 1 and 0.005 inches.
    static unsigned int initialTrianglesFor(int width, int height);

public slots:
    void targetTrianglesChanged();
    void triangleSliderChanged();
    void maxErrorChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    unsigned int m_targetTriangles = 0;
    double m_maxError = 0.0;
};
