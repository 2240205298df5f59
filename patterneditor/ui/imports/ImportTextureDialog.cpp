/*
 * Keeps a picture's crop, scale and printed size in step, and turns them into a tracing texture
 * when OK is pressed. The crop gives an unscaled size in inches, m_width by m_height, and the one
 * factor m_scale turns it into the printed size shown in the fields, so an edit to a field becomes
 * a new scale. Changes run through updateScale and then updateControls, in that order, so that the
 * fields show the scale after bounding. finish takes the crop and scale as they stand, builds the
 * texture and ends the dialog.
 */
#include "patterneditor/ui/imports/ImportTextureDialog.h"

#include "foundation/runtime/AppHooks.h"
#include "foundation/messages/QelMessageBox.h"
#include "patterneditor/imports/ImageRelief.h"
#include "patterneditor/imports/TracingTexture.h"
#include "patterneditor/ui/crop/ImageEdit.h"
#include "patterneditor/ui/imports/PictureChoice.h"
#include "foundation/help/HelpLinks.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPushButton>

std::function<ImportTextureDialog::TextureCaps()> ImportTextureDialog::textureCaps;

// Makes an off-screen context current just long enough to read the limits. When that fails the
// defaults go back, any size and a maximum of 0, and finish then skips its size check.
ImportTextureDialog::TextureCaps ImportTextureDialog::openGLCaps()
{
    TextureCaps caps;
    QOpenGLContext context;
    QOffscreenSurface surface;
    surface.create();
    if (!context.create() || !surface.isValid() || !context.makeCurrent(&surface))
        return caps; // no OpenGL here: nothing to check against
    QOpenGLFunctions* gl = context.functions();
    const QByteArray version(reinterpret_cast<const char*>(gl->glGetString(GL_VERSION)));
    // Desktop OpenGL starts this text with the major version, so "4.6.0" is cut at the first dot
    // and read as 4. Textures of any size are core from 2.0 on; a 1.x context needs the extension.
    const int major = version.left(version.indexOf('.')).trimmed().toInt();
    caps.anySize = major > 1 || context.hasExtension(QByteArrayLiteral("GL_ARB_texture_non_power_of_two"));
    GLint largest = 0;
    gl->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    caps.maxSize = int(largest);
    context.doneCurrent();
    return caps;
}

ImportTextureDialog::ImportTextureDialog(QWidget* parent, const char* name, bool modal)
    : VImportTextureDialog(parent, name, modal)
    , m_resolution(TracingTexture::Resolution)
{
    // Kept before updateMsgLabel first writes to the label, since this text returns whenever there
    // is no note.
    m_defaultMessage = msgTextLabel->text();
    for (QLineEdit* e : {widthEdit, heightEdit, scaleEdit})
        e->installEventFilter(this);
    for (auto [label, picture] : {std::pair{widthTextLabel, "width_22.png"}, {heightTextLabel, "height_22.png"}}) {
        const QPixmap p(QStringLiteral(":/icons/") + QString::fromLatin1(picture));
        if (!p.isNull())
            label->setPixmap(p);
    }
    connect(filePushButton, &QPushButton::clicked, this, &ImportTextureDialog::openFile);
    connect(clipboardPushButton, &QPushButton::clicked, this, &ImportTextureDialog::openClipboard);
    // OK builds the texture and then ends the dialog accepted or rejected;
    // with no picture there is nothing to build, and OK waits for one.
    disconnect(buttonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttonOk, &QPushButton::clicked, this, &ImportTextureDialog::finish);
    buttonOk->setEnabled(false);
    connect(buttonHelp, &QPushButton::clicked, this, &ImportTextureDialog::launchHelp);
    connect(_2dva, &ImageEdit::areaChanged, this, &ImportTextureDialog::areaChanged);
    updateMsgLabel();
}

void ImportTextureDialog::launchHelp()
{
    AppHooks::instance()->showHelpTopic(Help::TracingImage);
}

void ImportTextureDialog::openFile()
{
    const QImage image = choosePicture(this);
    if (!image.isNull())
        setImage(image);
}

void ImportTextureDialog::openClipboard()
{
    setImage(QGuiApplication::clipboard()->image());
}

// A null picture, as from a clipboard without one, leaves the present picture, size and note
// alone. Otherwise the crop view selects a first area, and its pixels over the resolution give
// inches: at 128 per inch, 256 by 384 pixels are 2 by 3 inches. The scale carries over from the
// previous picture and is bounded again for the new size.
void ImportTextureDialog::setImage(const QImage& image)
{
    if (!image.isNull()) {
        m_source = image;
        const bool whole
            = _2dva->setImage(image, _2dva->size(), TracingTexture::MinRatio, TracingTexture::MaxRatio);
        const QRect area = _2dva->selectedArea();
        m_width = area.width() / m_resolution;
        m_height = area.height() / m_resolution;
        updateScale();
        updateControls();
        m_note = whole ? QString() : tr("Note: Image was cropped to achieve an allowable aspect ratio");
        buttonOk->setEnabled(m_width > 0 && m_height > 0);
    }
    updateMsgLabel();
}

void ImportTextureDialog::areaChanged(const QRect& area)
{
    m_width = area.width() / m_resolution;
    m_height = area.height() / m_resolution;
    updateScale();
    updateControls();
}

// Reads the typed width as a multiple of the crop's own width, so the height follows and the ratio
// holds. For a crop of 2 by 3 inches, typing 3 gives a scale of 1.5 and a height of 4.5, unless
// boundedScale changes it. With no picture yet the width is 0, and the test avoids dividing by it.
void ImportTextureDialog::widthChanged()
{
    if (m_width > 0)
        m_scale = ImageRelief::readNumber(widthEdit->text()) / m_width;
    updateScale();
    updateControls();
}

void ImportTextureDialog::heightChanged()
{
    if (m_height > 0)
        m_scale = ImageRelief::readNumber(heightEdit->text()) / m_height;
    updateScale();
    updateControls();
}

void ImportTextureDialog::scaleChanged()
{
    m_scale = ImageRelief::readNumber(scaleEdit->text());
    updateScale();
    updateControls();
}

void ImportTextureDialog::updateScale()
{
    m_scale = TracingTexture::boundedScale(m_width, m_height, m_scale);
}

void ImportTextureDialog::updateControls()
{
    widthEdit->setText(ImageRelief::formatNumber(m_width * m_scale));
    heightEdit->setText(ImageRelief::formatNumber(m_height * m_scale));
    scaleEdit->setText(ImageRelief::formatNumber(m_scale));
}

void ImportTextureDialog::updateMsgLabel()
{
    QPalette pal = msgTextLabel->palette();
    pal.setColor(QPalette::Window, m_note.isEmpty() ? QColor(Qt::white) : QColor(Qt::red));
    msgTextLabel->setPalette(pal);
    msgTextLabel->setText(m_note.isEmpty() ? m_defaultMessage : m_note);
}

void ImportTextureDialog::finish()
{
    if (m_source.isNull() || !(m_width > 0) || !(m_height > 0))
        return;
    const TextureCaps caps = textureCaps ? textureCaps() : openGLCaps();
    const QRect area = _2dva->selectedArea();
    const QSize size = TracingTexture::textureSize(area.size(), m_scale, caps.anySize);
    // A maximum of 0 means the limit is not known, so nothing is refused. The check comes before
    // build, so an oversized texture is not made and m_texture keeps what it held.
    if (caps.maxSize > 0 && (size.width() > caps.maxSize || size.height() > caps.maxSize)) {
        QelMessageBox::warning(this, tr("Texture too big."),
                               tr("The selected texture size exceeds your video cards capabilities."));
        reject();
        return;
    }
    m_texture = TracingTexture::build(m_source, area, size);
    accept();
}

bool ImportTextureDialog::eventFilter(QObject* watched, QEvent* event)
{
    auto handle = [&] {
        if (watched == widthEdit)
            widthChanged();
        else if (watched == heightEdit)
            heightChanged();
        else if (watched == scaleEdit)
            scaleChanged();
    };
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter)
            && (watched == widthEdit || watched == heightEdit || watched == scaleEdit)) {
            handle();
            // The key stops here: passed on, Return could press the dialog's default button and
            // close it before the user sees the bounded numbers.
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        handle();
    }
    return VImportTextureDialog::eventFilter(watched, event);
}
