#pragma once
// The optional programs that colour a height-map surface: two wood
// textures by depth (a board glued from two layers, flat or rotary), or a
// backlit plate grey by thickness and red where the relief leaves it. The
// view installs one and the surface drawing switches it on around each
// surface. The view's context must be current whenever one is created, set
// up, torn down or deleted.
#include "views/gl/GlApi.h"

#include <QString>

class Shader
{
public:
    enum Kind { Lithopane = 1, Laminate = 2, RotaryLaminate = 3 };

    Shader(GlApi& gl, int kind);
    virtual ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    virtual void setup() = 0;
    virtual void tearDown();

    int kind() const { return m_kind; }
    // 0 when the sources did not compile: the surface is then drawn by the
    // fixed-function pipeline.
    GLuint program() const { return m_program; }

    static bool s_initialized;
    static void initialize() { s_initialized = true; }

    // The sources (GLSL 1.10, the fixed-function built-ins).
    static const char* const pLaminateVertexShaderSrc;
    static const char* const pLaminateFragmentShaderSrc;
    static const char* const pRotaryLaminateVertexShaderSrc;
    static const char* const pRotaryLaminateFragmentShaderSrc;
    static const char* const pLithopaneVertexShaderSrc;
    static const char* const pLithopaneFragmentShaderSrc;

protected:
    GLuint loadProgram(const char* vertexSource, const char* fragmentSource);
    // A texture from an image file (an unreadable file gives an empty one).
    GLuint loadTextureFile(const QString& file);

    GlApi& m_gl;
    int m_kind;
    GLuint m_program = 0;
};

class LaminateShader : public Shader
{
public:
    LaminateShader(GlApi& gl, const QString& first, const QString& second, float depth1, float depth2);
    ~LaminateShader() override;
    void setup() override;

    float transitionDepth1;
    float transitionDepth2;
    GLuint texture1 = 0;
    GLuint texture2 = 0;

protected:
    LaminateShader(GlApi& gl, int kind, const char* vs, const char* fs, const QString& first,
                   const QString& second, float depth1, float depth2);
};

class RotaryLaminateShader : public LaminateShader
{
public:
    RotaryLaminateShader(GlApi& gl, const QString& first, const QString& second, float radius, float depth1,
                         float depth2);
    void setup() override;

    float radius;
};

class LithopaneShader : public Shader
{
public:
    LithopaneShader(GlApi& gl, float thickness, float contrast, float brightness);
    void setup() override;

    float thickness;
    float contrast;
    float brightness;
};
