/*
 * Builds a frameless picture window, paints text lines into the picture itself and controls when
 * the window closes. One painter stays open on the picture between addText() calls and is closed
 * only while paintEvent() copies the picture to the screen. Timers and callers all close through
 * dismiss(), where a hold flag absorbs the first call and a second flag keeps closing and deletion
 * to one time.
 */
#include "shell/startup/Splash.h"
#include "foundation/settings/Version.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

// The pictures live in the shell library's resources.
static void initShellResources()
{
    // The macro cannot be used inside a namespace, so this function stands outside the anonymous
    // one.
    Q_INIT_RESOURCE(shell);
}

namespace {

const char* const kDefaultPicture = "splashscreen_v3.png";
// Both corners belong to the area: 240 x 115 pixels.
const QRect kDefaultArea(QPoint(300, 120), QPoint(539, 234));

void preparePainter(QPainter* p)
{
    p->setFont(QFont(QStringLiteral("Helvetica"), 10, QFont::Bold));
    p->setPen(Qt::black);
}

} // namespace

Splash::Splash(const QString& pictureName, const QRect& textArea)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::FramelessWindowHint), m_textArea(textArea)
{
    setModal(true);
    initShellResources();
    QString name = pictureName;
    if (name.isNull()) {
        name = QString::fromLatin1(kDefaultPicture);
        m_textArea = kDefaultArea;
    }
    m_picture = QPixmap(QStringLiteral(":/images/") + name);
    if (m_picture.isNull()) {
        m_picture = QPixmap(480, 288);
        m_picture.fill(Qt::white);
        m_textArea = QRect(QPoint(0, 0), QPoint(479, 287));
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect desk = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    setGeometry((desk.width() - m_picture.width()) / 2, (desk.height() - m_picture.height()) / 2,
                m_picture.width(), m_picture.height());
    setFixedSize(m_picture.size());
    // A default QRect has its right edge at -1, left of its left edge 0, and so takes the whole
    // picture.
    if (m_textArea.right() < m_textArea.left() || m_textArea.bottom() < m_textArea.top())
        m_textArea = m_picture.rect();
    m_painter = new QPainter(&m_picture);
    preparePainter(m_painter);
}

Splash::~Splash()
{
    // The painter must go before the picture it is open on; members are destroyed only after this
    // body.
    delete m_painter;
}

void Splash::addText(const QString& text)
{
    const QFontMetrics fm = m_painter->fontMetrics();
    const int w = fm.horizontalAdvance(text);
    const int h = fm.height();
    // A 100 pixel wide text in the default area starts at 300 + (240 - 100) / 2 = 370. The area's
    // top serves as the baseline, so the letters stand above it.
    const int x = m_textArea.left() + (m_textArea.right() - m_textArea.left() + 1 - w) / 2;
    m_painter->drawText(x, m_textArea.top(), text);
    m_textArea.setTop(m_textArea.top() + h);
    update();
}

void Splash::setTimeouts(int minimumMs, int maximumMs)
{
    if (minimumMs > 0) {
        m_hold = true;
        QTimer::singleShot(minimumMs, this, &Splash::dismiss);
    }
    if (maximumMs > 0)
        QTimer::singleShot(maximumMs, this, &Splash::dismiss);
}

void Splash::dismiss()
{
    // With a minimum of 300 ms, a caller's dismissal at 100 ms only clears the hold and the timer
    // closes the splash at 300 ms. If the timer comes first, the caller's dismissal closes it.
    if (m_hold) {
        m_hold = false;
        return;
    }
    // A second dismissal (the start-up's and a timer's) must not close or
    // delete the splash twice.
    if (m_dismissed)
        return;
    m_dismissed = true;
    accept();
    QTimer::singleShot(0, this, &Splash::kill);
}

void Splash::kill()
{
    deleteLater();
}

void Splash::mouseReleaseEvent(QMouseEvent*)
{
    // A click closes at once, even during the hold, but deletes nothing; a later dismiss() still
    // can.
    accept();
}

void Splash::paintEvent(QPaintEvent* event)
{
    // The painter stays open on the picture; what it drew must reach the
    // picture before the picture is shown.
    m_painter->end();
    {
        QPainter p(this);
        p.drawPixmap(event->rect(), m_picture, event->rect());
    }
    // begin() resets font and pen, so both are set again for later lines.
    m_painter->begin(&m_picture);
    preparePainter(m_painter);
}

Splash* Splash::loadingSplash(const QString& message)
{
    Splash* s = versionSplash(message);
    s->setModal(false);
    s->setWindowModality(Qt::NonModal);
    return s;
}

Splash* Splash::versionSplash(const QString& message)
{
    auto* s = new Splash();
    s->addText(QStringLiteral("Version %1%2").arg(QLatin1String(Version::s_version),
                                                   Version::isBeta() ? QStringLiteral(" Beta") : QString()));
    if (Version::s_buildNumber > 0)
        s->addText(QStringLiteral("Build %1").arg(Version::s_buildNumber));
    s->addText(QString());
    s->addText(QString());
    s->addText(QStringLiteral("Copyright \u00a9 2007-2024 Tessellan"));
    s->addText(QStringLiteral("All rights reserved."));
    if (!message.isNull()) {
        // Stands in for the absent build line, so the message is the seventh line either way.
        if (Version::s_buildNumber <= 0)
            s->addText(QString());
        s->addText(message);
    }
    return s;
}
