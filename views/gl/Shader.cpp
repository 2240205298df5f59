/*
 * Holds the GLSL sources for laminate and lithopane surfaces and the classes that load them and
 * set their uniforms. A constructor loads the program and, for the laminates, two textures;
 * setup() then puts them in use before drawing, and tearDown() returns to no program. Everything
 * goes through the GlApi reference held by the base, which must outlive the shader, and the
 * destructors free the program and textures through it.
 */
#include "views/gl/Shader.h"

#include <QImage>

bool Shader::s_initialized = false;

// Depth below the surface is -z of the surface's object coordinates. The
// light is OpenGL's default light 0 (from the viewer), diffuse only.
const char* const Shader::pLaminateVertexShaderSrc = R"(
varying vec2 texCoord;
varying float depth;
void main()
{
    gl_Position = ftransform();
    texCoord = gl_MultiTexCoord0.st;
    depth = -gl_Vertex.z;
    vec3 n = normalize(gl_NormalMatrix * gl_Normal);
    vec3 l = normalize(vec3(gl_LightSource[0].position));
    gl_FrontColor = gl_Color * max(dot(n, l), 0.0);
}
)";

const char* const Shader::pLaminateFragmentShaderSrc = R"(
uniform sampler2D textureUnit0;
uniform sampler2D textureUnit1;
uniform float transitionDepth1;
uniform float transitionDepth2;
varying vec2 texCoord;
varying float depth;
void main()
{
    if (depth > transitionDepth1 && (transitionDepth2 == 0.0 || depth < transitionDepth2))
        gl_FragColor = gl_Color * texture2D(textureUnit1, texCoord);
    else
        gl_FragColor = gl_Color * texture2D(textureUnit0, texCoord);
}
)";

// The depth below the faces of square stock of half-width radius around
// the cylinder's axis (x = pi * radius, z = 0).
const char* const Shader::pRotaryLaminateVertexShaderSrc = R"(
uniform float radius;
varying vec2 texCoord;
varying float depth;
void main()
{
    gl_Position = ftransform();
    texCoord = gl_MultiTexCoord0.st;
    depth = radius - max(abs(gl_Vertex.z), abs(gl_Vertex.x - 3.14159265 * radius));
    vec3 n = normalize(gl_NormalMatrix * gl_Normal);
    vec3 l = normalize(vec3(gl_LightSource[0].position));
    gl_FrontColor = gl_Color * max(dot(n, l), 0.0);
}
)";

// Both laminate vertex shaders hand over the same texCoord and depth, so one fragment shader
// serves both.
const char* const Shader::pRotaryLaminateFragmentShaderSrc = pLaminateFragmentShaderSrc;

const char* const Shader::pLithopaneVertexShaderSrc = R"(
uniform float thickness;
uniform float contrast;
uniform float brightness;
void main()
{
    gl_Position = ftransform();
    float t = -gl_Vertex.z;
    if (t >= 0.0 && t <= thickness) {
        float v = (1.0 - brightness) * contrast * (t / thickness) + brightness;
        gl_FrontColor = vec4(v, v, v, 1.0);
    } else {
        gl_FrontColor = vec4(1.0, 0.0, 0.0, 1.0);
    }
}
)";

const char* const Shader::pLithopaneFragmentShaderSrc = R"(
void main()
{
    gl_FragColor = gl_Color;
}
)";

Shader::Shader(GlApi& gl, int kind) : m_gl(gl), m_kind(kind)
{
    s_initialized = true;
}

// Runs after a derived destructor, so a laminate's textures go first and its program last.
Shader::~Shader()
{
    m_gl.deleteProgram(m_program);
}

// Only the program is switched off; textures bound by setup() stay on their units.
void Shader::tearDown()
{
    m_gl.useProgram(0);
}

GLuint Shader::loadProgram(const char* vertexSource, const char* fragmentSource)
{
    return m_gl.loadProgram(vertexSource, fragmentSource);
}

GLuint Shader::loadTextureFile(const QString& file)
{
    // OpenGL takes the first row as the bottom of the texture while an image starts at the top, so
    // the picture is turned over. RGBA8888 has four bytes per pixel and hence no padding between
    // rows.
    const QImage image = QImage(file).convertToFormat(QImage::Format_RGBA8888).mirrored();
    const GLuint t = m_gl.genTexture();
    m_gl.bindTexture(t);
    // A file that cannot be read gives a null image: the texture is then given size 0 by 0 and no
    // data, and its name is still returned for the destructor to free.
    m_gl.texImage(image.width(), image.height(), image.isNull() ? nullptr : image.constBits());
    return t;
}

LaminateShader::LaminateShader(GlApi& gl, const QString& first, const QString& second, float depth1,
                               float depth2)
    : LaminateShader(gl, Laminate, pLaminateVertexShaderSrc, pLaminateFragmentShaderSrc, first, second, depth1,
                     depth2)
{
}

LaminateShader::LaminateShader(GlApi& gl, int kind, const char* vs, const char* fs, const QString& first,
                               const QString& second, float depth1, float depth2)
    : Shader(gl, kind), transitionDepth1(depth1), transitionDepth2(depth2)
{
    m_program = loadProgram(vs, fs);
    texture1 = loadTextureFile(first);
    texture2 = loadTextureFile(second);
}

LaminateShader::~LaminateShader()
{
    m_gl.deleteTexture(texture1);
    m_gl.deleteTexture(texture2);
}

// bindTexture acts on the active unit, so each activeTexture must come before its bind. The
// sampler uniforms take the unit's number, 1 or 2, and not the texture's name.
void LaminateShader::setup()
{
    m_gl.useProgram(m_program);
    m_gl.activeTexture(GL_TEXTURE1);
    m_gl.bindTexture(texture1);
    m_gl.uniform(m_program, "textureUnit0", 1);
    m_gl.activeTexture(GL_TEXTURE2);
    m_gl.bindTexture(texture2);
    m_gl.uniform(m_program, "textureUnit1", 2);
    m_gl.uniform(m_program, "transitionDepth1", transitionDepth1);
    m_gl.uniform(m_program, "transitionDepth2", transitionDepth2);
    // Leaves unit 0 active, so that texture calls made afterwards do not replace the laminate's
    // bindings.
    m_gl.activeTexture(GL_TEXTURE0);
}

RotaryLaminateShader::RotaryLaminateShader(GlApi& gl, const QString& first, const QString& second, float r,
                                           float depth1, float depth2)
    : LaminateShader(gl, RotaryLaminate, pRotaryLaminateVertexShaderSrc, pRotaryLaminateFragmentShaderSrc, first,
                     second, depth1, depth2),
      radius(r)
{
}

void RotaryLaminateShader::setup()
{
    // The base puts the program in use and sets the textures and depths; only the radius, which
    // the rotary vertex shader needs for its depth, is added.
    LaminateShader::setup();
    m_gl.uniform(m_program, "radius", radius);
}

LithopaneShader::LithopaneShader(GlApi& gl, float t, float c, float b)
    : Shader(gl, Lithopane), thickness(t), contrast(c), brightness(b)
{
    m_program = loadProgram(pLithopaneVertexShaderSrc, pLithopaneFragmentShaderSrc);
}

// Uses no textures, since the colour comes from depth alone; the three uniforms are set again at
// each setup.
void LithopaneShader::setup()
{
    m_gl.useProgram(m_program);
    m_gl.uniform(m_program, "contrast", contrast);
    m_gl.uniform(m_program, "brightness", brightness);
    m_gl.uniform(m_program, "thickness", thickness);
}
