/*
 * Compiles vertex and fragment stage text into shader objects and links them into one program,
 * using the renderer's OpenGL 2.0 functions. The vertex stage is loaded first: loading the pixel
 * stage links, and only if the vertex load did not fail. A successful link collects the active
 * uniforms into a name-to-location list that the setters search. releaseGpu() deletes the GL
 * objects only while the context that created them is current; otherwise it just drops the names.
 * The manager owns every shader through unique_ptr, and destroying one releases its GPU objects.
 */
#include "engine/ov_gpu_shader.h"

#include "engine/ov_gl_check.h"
#include "engine/ov_renderer.h"
#include "engine/ov_test_hooks.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions_2_0>

#include <algorithm>
#include <cstring>

namespace Orvane_nsp {

namespace {

QOpenGLFunctions_2_0* currentGl()
{
    // Null when there is no renderer, and every method below returns early or does nothing then.
    return ovRenderer::m_pInstance ? ovRenderer::m_pInstance->gl() : nullptr;
}

// A line no GLSL compiler accepts; the test hooks append it to a stage.
constexpr const char* faultLine = "\n#error injected test fault\n";

// Attaching a stage twice, or detaching one that is not attached, is an
// OpenGL error; a program holds one stage of each kind at most.
bool isAttached(QOpenGLFunctions_2_0* gl, unsigned program, unsigned shader)
{
    // Two places suffice because a program holds at most one stage of each kind; count tells how
    // many were filled.
    GLuint attached[2] = {0, 0};
    GLsizei count = 0;
    gl->glGetAttachedShaders(program, 2, &count, attached);
    return std::find(attached, attached + count, shader) != attached + count;
}

} // namespace

ovGpuShader::ovGpuShader(std::string name) : name_(std::move(name)) {}
ovGpuShader::~ovGpuShader() { releaseGpu(); }

bool ovGpuShader::compile(unsigned stage, const char* text, int length, const char* faultKind, std::string& log,
                          unsigned& shader)
{
    log.clear();
    QOpenGLFunctions_2_0* gl = currentGl();
    if (!gl) {
        log = "no OpenGL 2.0 context is current";
        return false;
    }
    if (!text || length <= 0) {
        log = "empty shader text";
        return false;
    }
    // The text may carry its terminating zero; OpenGL is given the characters.
    const GLint characters = GLint(strnlen(text, size_t(length)));
    const char* sources[2] = {text, faultLine};
    const GLint lengths[2] = {characters, GLint(std::strlen(faultLine))};
    // When the test hook fires, faultLine becomes a second source, so the compile fails.
    const GLsizei count = ovTestHooks::fault(faultKind, name_.c_str()) ? 2 : 1;

    // `shader` is the member for this stage, so the previous shader of the stage is removed before
    // the new one is made.
    if (shader) {
        // Replaced: it must not stay in the program, which holds it otherwise.
        if (program_ && isAttached(gl, program_, shader))
            gl->glDetachShader(program_, shader);
        gl->glDeleteShader(shader);
        shader = 0;
    }
    // The creating context is recorded; releaseGpu() deletes only while it is current.
    owner_ = ovRenderer::m_pInstance->context();
    shader = gl->glCreateShader(stage);
    gl->glShaderSource(shader, count, sources, lengths);
    gl->glCompileShader(shader);
    GLint status = GL_FALSE;
    gl->glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    GLint logLength = 0;
    gl->glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
    // The length counts the terminating zero, so 1 or less means no message; the later resize
    // drops that zero.
    if (logLength > 1) {
        log.resize(size_t(logLength));
        gl->glGetShaderInfoLog(shader, logLength, nullptr, log.data());
        log.resize(std::strlen(log.c_str()));
    }
    // A successful compile can still leave warnings in `log`.
    if (status == GL_TRUE)
        return true;
    if (log.empty())
        log = "the shader did not compile (the driver gave no message)";
    // A stage that did not compile is never linked: the link would only
    // report it again, as the other stage's error.
    gl->glDeleteShader(shader);
    shader = 0;
    return false;
}

OV_RETURN_CODE ovGpuShader::loadVertexShaderFromMemory(const char* text, int length)
{
    // Remembered so the pixel load knows whether to link.
    vertexFailed_ = !compile(GL_VERTEX_SHADER, text, length, "vertex-shader", vertexLog_, vertexShader_);
    return vertexFailed_ ? OV_FAILURE : OV_SUCCESS;
}

OV_RETURN_CODE ovGpuShader::loadPixelShaderFromMemory(const char* text, int length)
{
    // Cleared first, so a failed pixel compile leaves bind() doing nothing.
    linked_ = false;
    if (!compile(GL_FRAGMENT_SHADER, text, length, "pixel-shader", pixelLog_, pixelShader_))
        return OV_FAILURE;
    // Without the vertex stage it was given the program is not what was
    // asked for; that failure is the vertex stage's, already reported there.
    if (vertexFailed_)
        return OV_SUCCESS;
    return link() ? OV_SUCCESS : OV_FAILURE;
}

bool ovGpuShader::link()
{
    QOpenGLFunctions_2_0* gl = currentGl();
    if (!gl)
        return false;
    linked_ = false;
    // The uniform list and the generation are reset before linking, so even a failed link changes
    // the generation and leaves no stale locations.
    uniforms_.clear();
    ++linkGeneration_;
    // The program is made once and relinked on later loads.
    if (!program_)
        program_ = gl->glCreateProgram();
    // A stage kept from an earlier link is attached already.
    for (const unsigned stage : {vertexShader_, pixelShader_})
        if (stage && !isAttached(gl, program_, stage))
            gl->glAttachShader(program_, stage);
    gl->glLinkProgram(program_);
    GLint status = GL_FALSE;
    gl->glGetProgramiv(program_, GL_LINK_STATUS, &status);
    if (status != GL_TRUE) {
        GLint logLength = 0;
        gl->glGetProgramiv(program_, GL_INFO_LOG_LENGTH, &logLength);
        // At least one character, so the buffer is writable even when the driver reports length 0.
        std::string linkLog(size_t(std::max(logLength, 1)), '\0');
        gl->glGetProgramInfoLog(program_, GLsizei(linkLog.size()), nullptr, linkLog.data());
        linkLog.resize(std::strlen(linkLog.c_str()));
        // The link message goes after any compile warnings, separated by a newline.
        pixelLog_ += pixelLog_.empty() ? "" : "\n";
        pixelLog_ += linkLog.empty() ? "the program did not link (the driver gave no message)" : linkLog;
        return false;
    }
    linked_ = true;

    GLint count = 0, longest = 0;
    gl->glGetProgramiv(program_, GL_ACTIVE_UNIFORMS, &count);
    gl->glGetProgramiv(program_, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
    std::string uniformName(size_t(std::max(longest, 1)), '\0');
    for (GLint i = 0; i < count; ++i) {
        GLint size = 0;
        GLenum type = 0;
        GLsizei written = 0;
        gl->glGetActiveUniform(program_, GLuint(i), GLsizei(uniformName.size()), &written, &size, &type,
                               uniformName.data());
        std::string name(uniformName.data(), size_t(written));
        // Built-in uniforms are skipped.
        if (name.compare(0, 3, "gl_") == 0)
            continue;
        // Arrays are reported as "name[0]" and stored under the base name: "lights[0]" becomes
        // "lights", so lookup by the plain name finds them.
        if (name.size() > 3 && name.compare(name.size() - 3, 3, "[0]") == 0)
            name.resize(name.size() - 3);
        const GLint location = gl->glGetUniformLocation(program_, name.c_str());
        uniforms_.push_back({std::move(name), location});
    }
    OV_CHECK_GL(gl);
    return true;
}

int ovGpuShader::uniformLocation(const char* name) const
{
    if (!name)
        return -1;
    // A linear search; -1 when not found, which the setters take as "skip".
    for (const Uniform& uniform : uniforms_)
        if (uniform.name == name)
            return uniform.location;
    return -1;
}

void ovGpuShader::bind()
{
    // Goes through the state tracker, which makes no GL call when the program is already in use;
    // an unlinked shader leaves the current program alone.
    if (currentGl() && linked_)
        ovRenderer::m_pInstance->glState().useProgram(program_);
}

void ovGpuShader::unbind()
{
    if (currentGl())
        ovRenderer::m_pInstance->glState().useProgram(0);
}

void ovGpuShader::setUniform1f(Handle uniform, float value)
{
    // Uses the stored location directly, with no name lookup.
    if (QOpenGLFunctions_2_0* gl = currentGl(); gl && uniform.isUsed())
        gl->glUniform1f(uniform.location, value);
}

void ovGpuShader::setUniform1f(const char* name, float value)
{
    const int location = uniformLocation(name);
    if (QOpenGLFunctions_2_0* gl = currentGl(); gl && location >= 0)
        gl->glUniform1f(location, value);
}

void ovGpuShader::setUniform1i(const char* name, int value)
{
    const int location = uniformLocation(name);
    if (QOpenGLFunctions_2_0* gl = currentGl(); gl && location >= 0)
        gl->glUniform1i(location, value);
}

void ovGpuShader::setUniformMatrix4(const char* name, const ovMatrix4* matrix)
{
    const int location = uniformLocation(name);
    // A null matrix or an unknown name sets nothing.
    if (QOpenGLFunctions_2_0* gl = currentGl(); gl && matrix && location >= 0)
        gl->glUniformMatrix4fv(location, 1, GL_FALSE, matrix->m);
}

void ovGpuShader::releaseGpu()
{
    // The tracker is told the program is gone, so a new program reusing the name is not taken as
    // already in use.
    if (ovContextIsCurrent(owner_)) {
        if (QOpenGLFunctions_2_0* gl = currentGl()) {
            if (program_) {
                gl->glDeleteProgram(program_);
                ovRenderer::m_pInstance->glState().forgetProgram(program_);
            }
            if (vertexShader_)
                gl->glDeleteShader(vertexShader_);
            if (pixelShader_)
                gl->glDeleteShader(pixelShader_);
        }
    }
    // Reset whether or not anything was deleted.
    program_ = vertexShader_ = pixelShader_ = 0;
    linked_ = false;
    uniforms_.clear();
    ++linkGeneration_;
    owner_ = nullptr;
}

ovGpuShader* ovGPUShaderMgr::createGPUShader(const char* name)
{
    // A null name becomes an empty one; the returned pointer lives until destroyGPUShader() or
    // clear().
    shaders_.push_back(std::make_unique<ovGpuShader>(name ? name : ""));
    return shaders_.back().get();
}

void ovGPUShaderMgr::destroyGPUShader(ovGpuShader* shader)
{
    // Erasing runs the shader's destructor, which releases its GPU objects; a pointer not owned
    // here removes nothing.
    std::erase_if(shaders_, [shader](const auto& owned) { return owned.get() == shader; });
}

void ovGPUShaderMgr::releaseGpuResources()
{
    // The shader objects stay and can be loaded again; only their GL objects go.
    for (auto& shader : shaders_)
        shader->releaseGpu();
}

// Each destructor calls releaseGpu().
void ovGPUShaderMgr::clear() { shaders_.clear(); }

} // namespace Orvane_nsp
