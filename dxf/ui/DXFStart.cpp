/*
 * Draws the start page: a stretched background with three picture links that light up under the
 * mouse. The page is HTML in a text browser, which asks loadResource for its images; those come
 * from the application's resources or, failing that, are painted here. A resize or a change of the
 * hovered link goes through updateContent, which builds the whole page anew. Clicks leave as the
 * browse and sample signals.
 */
#include "dxf/ui/DXFStart.h"
#include "foundation/ui/StartButton.h"

#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

namespace dxf {

namespace {

// Name under which updateContent registers the spacer image. updateHtml spells the same name out
// in its markup, so the two have to change together.
const char* const kBlank = "dummy/blank.png";

// One painted button in one of its two states. The name is matched against the image names used in
// updateHtml, and the two states of a button share their text and differ only in fill.
struct ButtonArt
{
    const char* name;
    const char* text;
    bool highlighted;
};

const ButtonArt kButtons[] = {
    {"dxfsplashimport.png", "Import DXF File", false},
    {"dxfsplashimporthighlighted.png", "Import DXF File", true},
    {"dxfsplashresume.png", "Resume Work Space", false},
    {"dxfsplashresumehighlighted.png", "Resume Work Space", true},
    {"dxfsplashsample.png", "Open Sample", false},
    {"dxfsplashsamplehighlighted.png", "Open Sample", true},
};

// The stand-in artwork: a wood-toned background with the drawing-import
// title, and rounded buttons that turn lighter under the mouse.
QPixmap drawnPicture(const QString& name)
{
    // Painted at a nominal 800 by 600; updateContent stretches it to the widget's size, text
    // included.
    if (name == QLatin1String("dxfsplash.png")) {
        QImage image(800, 600, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient g(0, 0, 0, 600);
        g.setColorAt(0, QColor(120, 78, 42));
        g.setColorAt(1, QColor(60, 36, 18));
        p.fillRect(image.rect(), g);
        p.setPen(QColor(250, 235, 210));
        QFont f = p.font();
        f.setPixelSize(48);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRect(40, 60, 720, 80), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("DXF Import"));
        f.setPixelSize(20);
        f.setBold(false);
        p.setFont(f);
        p.drawText(QRect(40, 140, 500, 60), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                   QStringLiteral("Arrange the shapes of a drawing on boards."));
        return QPixmap::fromImage(image);
    }
    for (const ButtonArt& b : kButtons) {
        if (name != QLatin1String(b.name))
            continue;
        StartButtonStyle style;
        style.fill = b.highlighted ? QColor(255, 214, 120) : QColor(226, 180, 110);
        style.border = style.text = QColor(40, 24, 10);
        return QPixmap::fromImage(startButtonPicture(QString::fromLatin1(b.text), style));
    }
    // An unknown name gives a null pixmap, which loadResource turns into an invalid variant.
    return QPixmap();
}

} // namespace

// A file under :/icons/ wins over the painted picture; a missing file or one that fails to load
// falls through to drawnPicture. So artwork can be added or left out one picture at a time.
QPixmap DXFStart::picture(const QString& name)
{
    QPixmap pm;
    const QString path = QStringLiteral(":/icons/") + name;
    if (QFile::exists(path) && pm.load(path))
        return pm;
    return drawnPicture(name);
}

DXFStartBrowser::DXFStartBrowser(QWidget* parent) : QTextBrowser(parent)
{
    // The links are commands, not pages: with this off, a click on "#import" only emits
    // anchorClicked and the browser doesn't try to navigate.
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

QVariant DXFStartBrowser::loadResource(int type, const QUrl& name)
{
    if (type == QTextDocument::ImageResource) {
        // Resources added to the document (the spacer) are found by the
        // document before it asks here.
        const QPixmap pm = DXFStart::picture(name.toString());
        if (!pm.isNull())
            return pm;
        return QVariant();
    }
    return QTextBrowser::loadResource(type, name);
}

DXFStart::DXFStart(QWidget* parent) : QWidget(parent)
{
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
    _browser = new DXFStartBrowser(this);
    // Paragraphs without margins, so that the table sits where the spacer
    // puts it.
    _browser->document()->setDefaultStyleSheet(QStringLiteral("p { margin: 0px; }"));
    _browser->setFrameShape(QFrame::NoFrame);
    _layout->addWidget(_browser);
    connect(_browser, &QTextBrowser::anchorClicked, this,
            [this](const QUrl& url) { jobClicked(QString(), url.toString()); });
    connect(_browser, qOverload<const QUrl&>(&QTextBrowser::highlighted), this,
            [this](const QUrl& url) { onHover(url.toString()); });
    _browser->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _browser->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (parent)
        setGeometry(0, 0, parent->width(), parent->height());
    // The widest button and the summed heights give the block that updateContent centres. They are
    // measured before show(), since the resize event that comes with showing needs them. Only the
    // plain pictures are measured, so highlighted artwork should have the same size or the buttons
    // shift on hover.
    for (const char* name : {"dxfsplashimport.png", "dxfsplashresume.png", "dxfsplashsample.png"}) {
        const QPixmap pm = picture(QString::fromLatin1(name));
        _buttonWidth = std::max(_buttonWidth, pm.width());
        _buttonsHeight += pm.height();
    }
    _hovered.clear();
    show();
}

// Returns a template, not finished HTML: %1 and %2 are still open for the spacer's width and
// height, which updateContent fills in.
QString DXFStart::updateHtml(const QString& hovered) const
{
    // Here %1 and %2 are the row's own and are filled before the row joins the page. With hovered
    // "#resume", that row gets the highlighted picture and the other two the plain ones; an empty
    // string lights none.
    auto row = [&](const char* anchor, const char* lit, const char* plain) {
        const QString a = QString::fromLatin1(anchor);
        const QString image = QString::fromLatin1(hovered == a ? lit : plain);
        return QStringLiteral("<tr align=\"center\"><td></td><td><a href=\"%1\"><img src=\"%2\"></img></a></td></tr>\n")
            .arg(a, image);
    };
    // The spacer fills the first column of the first row and the buttons stand in the second
    // column of the rows below, so its width and height become the buttons' left and top offset.
    QString html = QStringLiteral(
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">"
        "<title>STL Import</title></head>\n<body>\n<table cellspacing=0 cellpadding=0>\n"
        "<tr align=\"center\"><td><img src=\"dummy/blank.png\" width=\"%1\" height=\"%2\"></img></td><td></td></tr>\n");
    html += row("#import", "dxfsplashimporthighlighted.png", "dxfsplashimport.png");
    html += row("#resume", "dxfsplashresumehighlighted.png", "dxfsplashresume.png");
    html += row("#sample", "dxfsplashsamplehighlighted.png", "dxfsplashsample.png");
    html += QStringLiteral("</table>\n</body></html>\n");
    return html;
}

void DXFStart::updateContent(QSize size)
{
    ++_redraws;
    // One fully transparent pixel, stretched by the markup to the spacer's size, so the background
    // shows through.
    QImage blank(1, 1, QImage::Format_ARGB32);
    blank.setPixel(0, 0, qRgba(255, 255, 255, 0));
    _browser->document()->addResource(QTextDocument::ImageResource, QUrl(QString::fromLatin1(kBlank)),
                                      QVariant(blank));
    setGeometry(0, 0, size.width(), size.height());
    // Scaled to exactly the widget's size because a palette brush repeats its pixmap as tiles. The
    // lower bound of 1 keeps the target size valid when the widget has no width or height.
    const QPixmap background = picture(QStringLiteral("dxfsplash.png"))
                                   .scaled(std::max(1, size.width()), std::max(1, size.height()),
                                           Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPalette pal = _browser->viewport()->palette();
    pal.setBrush(QPalette::Base, QBrush(background));
    _browser->viewport()->setPalette(pal);
    _browser->viewport()->setAutoFillBackground(true);
    // Centres the button block at 72% of the width and 55% of the height. At 800 by 600 with
    // buttons 200 wide and 150 high in all, x is 576 - 100 = 476 and y is 330 - 75 = 255.
    const int x = int(size.width() * 0.72) - _buttonWidth / 2;
    const int y = int(size.height() * 0.55) - _buttonsHeight / 2;
    _browser->setHtml(updateHtml(_hovered).arg(x).arg(y));
}

void DXFStart::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (e->size() != e->oldSize())
        updateContent(e->size());
}

// The browser reports an empty link when the mouse leaves one, which brings back the plain
// pictures. Repeats are dropped because each change rescales the background and sets the whole
// page again.
void DXFStart::onHover(const QString& anchor)
{
    if (anchor == _hovered)
        return;
    _hovered = anchor;
    updateContent(QSize(width(), height()));
}

// The first argument is ignored. The links compared here have to match the anchors written by
// updateHtml; another link emits nothing.
void DXFStart::jobClicked(const QString&, const QString& link)
{
    if (link == QLatin1String("#import"))
        emit browse(QStringLiteral("dxf"));
    else if (link == QLatin1String("#resume"))
        emit browse(QStringLiteral("dws"));
    else if (link == QLatin1String("#sample"))
        emit sample();
}

} // namespace dxf
