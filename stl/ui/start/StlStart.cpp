/*
 * Shows a start page as HTML in a text browser, with a scaled background and a column of link
 * buttons painted at run time. The constructor only measures the buttons and connects the
 * browser's signals; the page stays empty until updateContent gets a size. That method registers
 * the pictures in the browser's document, then fills the offsets into the text from updateHtml. A
 * hover redraws through it too, while a click becomes a browse or exit signal.
 */
#include "stl/ui/start/StlStart.h"

#include "foundation/ui/StartButton.h"
#include "stl/ui/StlUiResources.h"

#include <QCoreApplication>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

namespace stl {

namespace {

QString imagePath(const char* name)
{
    return QStringLiteral(":/stl/images/") + QLatin1String(name);
}

const char* const Blank = "dummy/blank.png";

// normal and lit are names under which the document finds pictures drawn by buttonPicture, not
// files to load.
struct Button
{
    const char* anchor;
    const char* normal;
    const char* lit;
    const char* label;
};

constexpr Button Import{"#import", "stlsplashimport.png", "stlsplashimporthighlighted.png", "Import STL File"};
constexpr Button Resume{"#resume", "stlsplashresume.png", "stlsplashresumehighlighted.png", "Resume Workspace"};
constexpr Button Exit{"#exit", "stlsplashexit.png", "stlsplashexithighlighted.png", "Exit"};

// A button's picture, drawn with its label set to fit.
QImage buttonPicture(const Button& b, bool lit)
{
    StartButtonStyle style;
    style.fill = lit ? QColor(255, 200, 60) : QColor(240, 240, 240);
    style.border = style.text = QColor(30, 30, 30);
    return startButtonPicture(QCoreApplication::translate("StlStart", b.label), style);
}

// The list runs in page order, top to bottom. Mode 0 gives Import and Resume, mode 1 adds Exit,
// and mode 2, like any other value, gives Import alone.
QList<Button> buttons(int mode)
{
    QList<Button> out{Import};
    if (mode == 0 || mode == 1)
        out << Resume;
    if (mode == 1)
        out << Exit;
    return out;
}

} // namespace

StlStart::StlStart(QWidget* parent, int mode) : QWidget(parent), m_mode(mode)
{
    stlUiInitResources();
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_browser = new QTextBrowser(this);
    // Keeps the browser from following the # links itself; anchorClicked still arrives.
    m_browser->setOpenLinks(false);
    m_browser->setFrameShape(QFrame::NoFrame);
    m_layout->addWidget(m_browser);
    connect(m_browser, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { jobClicked(url.toString()); });
    // Leaving a link reports an empty URL, which reaches onHover as an empty anchor and unlights
    // the button.
    connect(m_browser, qOverload<const QUrl&>(&QTextBrowser::highlighted), this,
            [this](const QUrl& url) { onHover(url.toString()); });
    m_browser->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_browser->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (parent)
        setGeometry(0, 0, parent->width(), parent->height());
    for (const Button& b : buttons(m_mode)) {
        const QImage image = buttonPicture(b, false);
        m_buttonWidth = std::max(m_buttonWidth, image.width());
        m_buttonsHeight += image.height();
    }
    m_hovered.clear();
    show();
}

void StlStart::updateContent(const QSize& size)
{
    ++m_redraws;
    // One transparent pixel, stretched by the width and height in the page, pushes the buttons
    // right and down.
    QImage blank(1, 1, QImage::Format_ARGB32);
    blank.setPixel(0, 0, qRgba(255, 255, 255, 0));
    QTextDocument* doc = m_browser->document();
    doc->addResource(QTextDocument::ImageResource, QUrl(QLatin1String(Blank)), blank);
    for (const Button& b : buttons(m_mode)) {
        doc->addResource(QTextDocument::ImageResource, QUrl(QLatin1String(b.normal)), buttonPicture(b, false));
        doc->addResource(QTextDocument::ImageResource, QUrl(QLatin1String(b.lit)), buttonPicture(b, true));
    }
    setGeometry(0, 0, size.width(), size.height());

    const QPixmap background(imagePath(m_mode == 2 ? "co2splash.png" : "stlsplash.png"));
    QPalette pal = m_browser->palette();
    if (!background.isNull() && size.width() > 0 && size.height() > 0)
        pal.setBrush(QPalette::Base,
                     QBrush(background.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    m_browser->setPalette(pal);

    // The top left corner of the button block. If three buttons measured 220 by 56 each, a 500 by
    // 400 page would give 360 - 110 = 250 and 220 - 84 = 136.
    const int left = int(size.width() * 0.72) - m_buttonWidth / 2;
    const int top = int(size.height() * 0.55) - m_buttonsHeight / 2;
    m_browser->setHtml(updateHtml(m_hovered).arg(left).arg(top));
}

QString StlStart::updateHtml(const QString& hovered) const
{
    QString html = QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                                  "charset=ISO-8859-1\">");
    html += m_mode == 2 ? QStringLiteral("<title>CO2 Import</title>") : QStringLiteral("<title>STL Import</title>");
    html += QStringLiteral("</head><body><table cellspacing=0 cellpadding=0>");
    // The three-argument arg replaces in a single pass, so the %1 and %2 inserted for width and
    // height survive for updateContent to fill. Chained calls would overwrite them here.
    html += QStringLiteral("<tr align=\"center\"><td><img src=\"%1\" width=\"%2\" height=\"%3\"></td><td></td></tr>")
                .arg(QLatin1String(Blank), QStringLiteral("%1"), QStringLiteral("%2"));
    for (const Button& b : buttons(m_mode)) {
        const bool lit = hovered == QLatin1String(b.anchor);
        html += QStringLiteral("<tr align=\"center\"><td></td><td><a href=\"%1\"><img src=\"%2\"></a></td></tr>")
                    .arg(QLatin1String(b.anchor), QLatin1String(lit ? b.lit : b.normal));
    }
    html += QStringLiteral("</table></body></html>");
    return html;
}

void StlStart::onHover(const QString& anchor)
{
    if (anchor == m_hovered)
        return;
    // Stored before the redraw, because updateContent reads m_hovered to choose the lit button.
    m_hovered = anchor;
    updateContent(size());
}

// Other links are ignored. The mode is not checked, so #exit emits exit even when the page has no
// such button.
void StlStart::jobClicked(const QString& link)
{
    if (link == QLatin1String("#import"))
        emit browse(QStringLiteral("stl"));
    else if (link == QLatin1String("#resume"))
        emit browse(QStringLiteral("sws"));
    else if (link == QLatin1String("#exit"))
        emit exit();
}

} // namespace stl
