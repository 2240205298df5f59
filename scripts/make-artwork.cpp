// Draws the program's own pictures: the splash picture
// (shell/resources/splashscreen_v3.png) and the pine and mahogany wood
// textures (share/woods1/Pine_Natural.jpg, Mahogany_Natural.jpg). They are
// kept in the tree; run this again only to change them:
//
//   g++ -std=c++20 -fPIC scripts/make-artwork.cpp -o /tmp/make-artwork \
//       $(pkg-config --cflags --libs Qt6Gui) && /tmp/make-artwork .
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdio>

namespace {

// Smooth value noise on a lattice, for the wood's irregular grain.
double lattice(int x, int y)
{
    unsigned h = unsigned(x) * 374761393u + unsigned(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return double(h & 0xffff) / 65535.0;
}

double noise(double x, double y)
{
    const int xi = int(std::floor(x)), yi = int(std::floor(y));
    const double fx = x - xi, fy = y - yi;
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double a = lattice(xi, yi), b = lattice(xi + 1, yi);
    const double c = lattice(xi, yi + 1), d = lattice(xi + 1, yi + 1);
    return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
}

double fbm(double x, double y)
{
    double sum = 0, amp = 0.5;
    for (int o = 0; o < 4; ++o) {
        sum += amp * noise(x, y);
        x *= 2.03;
        y *= 2.03;
        amp *= 0.5;
    }
    return sum;
}

QColor pineAt(double x, double y)
{
    // Growth rings seen from the side: stripes along y, bent by noise.
    const double warp = 6.0 * fbm(x / 90.0, y / 260.0);
    const double rings = std::sin((x / 11.0 + warp) * 1.0 + 0.15 * std::sin(y / 40.0));
    const double late = std::pow(std::max(0.0, rings), 6.0); // narrow dark latewood
    const double fine = 0.08 * (fbm(x / 3.0, y / 60.0) - 0.5);
    const double shade = 1.0 - 0.28 * late + fine;
    const int r = std::clamp(int(236 * shade), 0, 255);
    const int g = std::clamp(int(204 * shade - 10 * late), 0, 255);
    const int b = std::clamp(int(150 * shade - 18 * late), 0, 255);
    return QColor(r, g, b);
}

QColor mahoganyAt(double x, double y)
{
    // Close, even grain in a deep red-brown, with a soft ribbon figure.
    const double warp = 3.0 * fbm(x / 120.0, y / 300.0);
    const double grain = std::sin((x / 5.0 + warp) * 1.0);
    const double ribbon = 0.10 * std::sin(x / 38.0 + 2.0 * fbm(x / 200.0, y / 90.0));
    const double fine = 0.10 * (fbm(x / 2.0, y / 45.0) - 0.5);
    const double shade = 1.0 - 0.12 * std::max(0.0, grain) + ribbon + fine;
    const int r = std::clamp(int(168 * shade), 0, 255);
    const int g = std::clamp(int(86 * shade), 0, 255);
    const int b = std::clamp(int(52 * shade), 0, 255);
    return QColor(r, g, b);
}

QImage wood(int w, int h, QColor (*at)(double, double))
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixelColor(x, y, at(x, y));
    return img;
}

QImage pine(int w, int h)
{
    return wood(w, h, pineAt);
}

QImage splash()
{
    const int w = 560, h = 300;
    QImage img = pine(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // A carved rosette on the left, drawn as light and dark rims.
    const QPointF c(150, 150);
    for (int k = 0; k < 12; ++k) {
        QPainterPath petal;
        petal.moveTo(c);
        petal.cubicTo(c + QPointF(30, -25), c + QPointF(95, -25), c + QPointF(115, 0));
        petal.cubicTo(c + QPointF(95, 25), c + QPointF(30, 25), c);
        QTransform t;
        t.translate(c.x(), c.y());
        t.rotate(k * 30);
        t.translate(-c.x(), -c.y());
        const QPainterPath turned = t.map(petal);
        p.setPen(QPen(QColor(120, 80, 40, 150), 3));
        p.setBrush(QColor(200, 160, 105, 110));
        p.drawPath(turned.translated(1.5, 1.5));
        p.setPen(QPen(QColor(255, 240, 210, 170), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(turned);
    }
    p.setPen(QPen(QColor(110, 70, 35), 3));
    p.setBrush(QColor(190, 145, 90));
    p.drawEllipse(c, 18, 18);
    // The name, and a pale panel for the version lines (300..539, 120..234).
    QFont title(QStringLiteral("DejaVu Serif"), 34, QFont::Bold);
    p.setFont(title);
    p.setPen(QColor(80, 50, 25));
    p.drawText(QRect(290, 28, 260, 56), Qt::AlignCenter, QStringLiteral("Tessellan"));
    QFont sub(QStringLiteral("DejaVu Sans"), 13);
    p.setFont(sub);
    p.drawText(QRect(290, 80, 260, 26), Qt::AlignCenter, QStringLiteral("Vedaravi"));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 250, 240, 200));
    p.drawRoundedRect(QRectF(296, 108, 248, 134), 8, 8);
    p.setPen(QPen(QColor(80, 50, 25), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(1, 1, w - 2, h - 2));
    return img;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    const bool ok = splash().save(root + QStringLiteral("/shell/resources/splashscreen_v3.png"))
                    && pine(512, 512).save(root + QStringLiteral("/share/woods1/Pine_Natural.jpg"), "JPG", 88)
                    && wood(512, 512, mahoganyAt)
                           .save(root + QStringLiteral("/share/woods1/Mahogany_Natural.jpg"), "JPG", 88);
    std::printf(ok ? "written\n" : "failed\n");
    return ok ? 0 : 1;
}
