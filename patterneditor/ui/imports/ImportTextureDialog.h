#pragma once
// The tracing-image dialog: a picture from a file or the clipboard is
// cropped (its ratio held between 3/7 and 7/3) and given a printed size by
// width, height or scale, kept within what a board takes. OK builds the
// texture at 128 pixels per inch of that size, unless the OpenGL
// implementation cannot hold a texture that large. The opener reads
// texture() and resolution() after an accepted exec().
#include "patterneditor/ui/imports/VImportTextureDialog.h"

#include <QImage>
#include <QString>
#include <functional>

class ImportTextureDialog : public VImportTextureDialog
{
    Q_OBJECT

public:
    // What the OpenGL implementation takes: textures of any size or only
    // powers of two, and the largest side (0: not known, not checked).
    struct TextureCaps
    {
        bool anySize = true;
        int maxSize = 0;
    };
    // Asked on OK; by default a temporary OpenGL context answers. Tests
    // install their own.
    static std::function<TextureCaps()> textureCaps;
    static TextureCaps openGLCaps();

    ImportTextureDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false);

    const QImage& texture() const { return m_texture; }
    double resolution() const { return m_resolution; }
    double scale() const { return m_scale; }
    double selectedWidth() const { return m_width; }
    double selectedHeight() const { return m_height; }
    void setImage(const QImage& image);

public slots:
    void launchHelp();
    void widthChanged();
    void heightChanged();
    void scaleChanged();
    void areaChanged(const QRect& area);
    void openClipboard();
    void openFile();
    void finish();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateScale();
    void updateControls();
    void updateMsgLabel();

    QImage m_source;
    QImage m_texture;
    double m_width = 0;
    double m_height = 0;
    double m_scale = 1.0;
    double m_resolution;
    QString m_defaultMessage;
    QString m_note;
};
