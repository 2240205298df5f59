/*
 * The constructor paints the characters side by side in one row of a picture, recording a cell
 * width and offset for each, and hands the picture to the view as a texture. Measuring and drawing
 * then look a character up by its index in m_chars, which also indexes m_widths and m_offsets, so
 * the three must keep the same order and length. Without a view the measurements still work, but
 * nothing is drawn.
 */
#include "views/gl/GLFont.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <cstdlib>

const QString GLFont::defaultSet =
    QStringLiteral(" .,0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");

namespace {
// Doubles from floor, so the result is a power of two only if floor is one: from 64, a sum of 300
// gives 512.
int powerOfTwoAtLeast(int floor, int n)
{
    int p = floor;
    while (p < n)
        p *= 2;
    return p;
}
} // namespace

GLFont::GLFont(GLDrawing* view, const QFont& font, const QColor& foreground, const QColor& background,
               const QString& characters)
    : m_view(view), m_chars(characters.isEmpty() ? defaultSet : characters)
{
    const QFontMetrics metrics(font);
    m_height = metrics.height();
    int sum = 0;
    std::vector<int> shift; // a negative left bearing moves the glyph right
    for (const QChar c : m_chars) {
        // The cell covers the ink as well as the advance: advance 10 with bearings -2 and -1 gives
        // width 13, drawn 2 pixels in.
        int w = metrics.horizontalAdvance(c);
        const int left = metrics.leftBearing(c), right = metrics.rightBearing(c);
        if (left < 0)
            w += std::abs(left);
        if (right < 0)
            w += std::abs(right);
        m_widths.push_back(w);
        shift.push_back(left < 0 ? std::abs(left) : 0);
        sum += w;
    }
    m_textureWidth = powerOfTwoAtLeast(64, sum);
    m_textureHeight = powerOfTwoAtLeast(4, m_height);

    QImage glyphs(m_textureWidth, m_textureHeight, QImage::Format_ARGB32);
    glyphs.fill(background);
    {
        // The painter's scope ends before the upload, so painting is finished when the picture is
        // read.
        QPainter painter(&glyphs);
        painter.setFont(font);
        painter.setBackground(background);
        painter.setPen(foreground);
        const int baseline = metrics.ascent() + 2;
        int x = 0;
        for (qsizetype i = 0; i < m_chars.size(); ++i) {
            m_offsets.push_back(x);
            painter.drawText(x + shift[size_t(i)], baseline, QString(m_chars[i]));
            x += m_widths[size_t(i)];
        }
    }
    if (m_view)
        m_texture.reset(m_view->loadTexture(glyphs));
}

GLFont::~GLFont() = default;

float GLFont::width(const QChar& c, float scale) const
{
    const qsizetype i = m_chars.indexOf(c);
    return i < 0 ? 0.0f : m_widths[size_t(i)] * scale;
}

float GLFont::width(const QString& s, float scale) const
{
    float w = 0;
    for (const QChar c : s)
        w += width(c, scale);
    return w;
}

float GLFont::draw(float x, float y, float z, const QChar& c, float scale)
{
    const qsizetype i = m_chars.indexOf(c);
    if (i < 0 || !m_view)
        return 0.0f;
    const float w = m_widths[size_t(i)], tw = float(m_textureWidth), th = float(m_textureHeight);
    // The glyphs lie along the picture's top; the texture holds the picture
    // bottom row first, so their cells end at t = 1.
    m_view->drawQuad(x, y, z, w * scale, m_height * scale, m_texture.get(), m_offsets[size_t(i)] / tw,
                     1.0f - m_height / th, w / tw, m_height / th);
    return w * scale;
}

float GLFont::draw(float x, float y, float z, const QString& s, float scale)
{
    float advance = 0;
    // A character outside the set advances by 0, so the next one takes its place.
    for (const QChar c : s)
        advance += draw(x + advance, y, z, c, scale);
    return advance;
}
