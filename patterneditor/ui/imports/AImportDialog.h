#pragma once
// The image import wizard: a picture from a file or the clipboard is cropped
// on the first page, then sized in inches, raised or lowered, inverted and
// given floored edges on the second, with a 3D preview of the relief. It
// can also start from an existing pattern, to resize it. Run modally; when
// accepted, result() is the relief.
#include "patterneditor/ui/imports/VAImportDialog.h"
#include "relief/pattern/Pattern.h"

#include <QIcon>
#include <QImage>
#include <memory>

#include "views/gl/GlApi.h"
class PatternWin;

class AImportDialog : public VAImportDialog
{
    Q_OBJECT

public:
    // gl: the preview's OpenGL calls (tests record them); the real ones
    // when null.
    AImportDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                  std::unique_ptr<GlApi> gl = {});
    ~AImportDialog() override;

    // Starts from an existing pattern, on the second page.
    void openPattern(const Pattern& pattern);
    // Takes a picture (a null one is ignored).
    void set2dImage(const QImage& image);

    // The relief as accepted (or as last built).
    const Pattern& result() const { return m_result; }
    Pattern makePattern() const;
    bool set3dImage();
    bool validate();

    PatternWin* previewWin() const { return m_preview; }
    // What the dialog keeps: inches, samples per inch.
    double keptWidth() const { return m_width; }
    double keptHeight() const { return m_height; }
    double keptDepth() const { return m_depth; }
    double resolution() const { return m_resolution; }
    bool inverted() const { return m_invert; }
    const QString& name() const { return m_name; }

public slots:
    void openFile();
    void openClipboard();
    void update3dView();
    void widthChanged();
    void heightChanged();
    void depthChanged();
    void lockedChanged();
    void doRaise();
    void doLower();
    void doCenter();
    void doRaiseLower(int value);
    void doInvert();
    void launchHelp();
    // Finish: the relief trimmed to its non-zero samples becomes the result.
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Leaving the crop page: the first relief, then its size.
    bool leaveCropPage();
    // The fields written: what they show then is what they hold.
    void writeSizes(double width, double height);
    void writeDepth(double depth);
    // A field's value: the value written when it still shows it, else the
    // number typed.
    static double fieldValue(const QLineEdit* field, double shown);
    // Samples across a length in inches at the dialog's resolution.
    int samplesOf(double inches) const;
    void show3d(const Pattern& relief);

    Pattern m_result;
    Pattern m_source;
    PatternWin* m_preview = nullptr;
    QImage m_image;
    QIcon m_lockIcons;
    bool m_invert = false;
    double m_width = 0;
    double m_height = 0;
    double m_depth;
    double m_shownWidth = 0;
    double m_shownHeight = 0;
    double m_shownDepth = 0;
    double m_resolution;
    bool m_locked = true;
    QString m_name;
};
