#pragma once
// A fixed set of characters of one font rendered once into a single
// texture, so that strings of them are measured and drawn as textured quads
// inside an OpenGL view, one batch per string.
#include "views/gl/GLDrawing.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <memory>
#include <vector>

class GLFont
{
public:
    // Space, point, comma, digits and the letters.
    static const QString defaultSet;

    // A null or empty set selects the default one.
    GLFont(GLDrawing* view, const QFont& font, const QColor& foreground, const QColor& background,
           const QString& characters = QString());
    ~GLFont();
    GLFont(const GLFont&) = delete;
    GLFont& operator=(const GLFont&) = delete;

    // 0 for a character not in the set.
    float width(const QChar& c, float scale) const;
    float width(const QString& s, float scale) const;
    // Draws at (x, y, z) and returns the advance.
    float draw(float x, float y, float z, const QChar& c, float scale);
    float draw(float x, float y, float z, const QString& s, float scale);

    const QString& characters() const { return m_chars; }
    int glyphHeight() const { return m_height; }
    int glyphWidth(int index) const { return m_widths[size_t(index)]; }
    int glyphOffset(int index) const { return m_offsets[size_t(index)]; }
    int textureWidth() const { return m_textureWidth; }
    int textureHeight() const { return m_textureHeight; }
    GLDrawing::Texture* texture() const { return m_texture.get(); }

private:
    GLDrawing* m_view;
    QString m_chars;
    int m_height = 0;
    // Whole pixels, whatever their size (a wide glyph of a large font does
    // not wrap).
    std::vector<int> m_widths;
    std::vector<int> m_offsets;
    std::unique_ptr<GLDrawing::Texture> m_texture;
    int m_textureWidth = 0;
    int m_textureHeight = 0;
};
