#pragma once
#include "engine/ov_math.h"
#include "engine/ov_types.h"

#include <memory>
#include <string>
#include <vector>

class QOpenGLContext;

namespace Orvane_nsp {

// A GLSL program made of one vertex and one pixel (fragment) stage given as
// text in memory. The program is linked when the pixel stage is loaded; the
// locations of its uniforms are read once then, so that setting a uniform by
// name never asks OpenGL.
class ovGpuShader {
public:
    explicit ovGpuShader(std::string name);
    ~ovGpuShader();
    ovGpuShader(const ovGpuShader&) = delete;
    ovGpuShader& operator=(const ovGpuShader&) = delete;

    const std::string& getName() const { return name_; }

    // `length` counts the text's characters and may include a terminating zero.
    // A stage that does not compile is dropped, so it never reaches a link.
    OV_RETURN_CODE loadVertexShaderFromMemory(const char* text, int length);
    // Compiles the pixel stage and links the program. When the vertex stage
    // given before did not compile, there is no link and the result is the
    // pixel stage's own: each stage reports only its own failure.
    OV_RETURN_CODE loadPixelShaderFromMemory(const char* text, int length);
    // The compiler's messages for the vertex stage; for the pixel stage those of
    // its compilation and of the link. Empty when there were none.
    const char* getVertexShaderLog() const { return vertexLog_.c_str(); }
    const char* getPixelShaderLog() const { return pixelLog_.c_str(); }
    bool isLinked() const { return program_ != 0 && linked_; }

    void bind();
    void unbind();
    // A uniform resolved once, for code that sets it every frame: the handle
    // sets it without looking its name up. A name the program does not use
    // gives a handle that sets nothing. Handles belong to one link: after
    // linkGeneration() changes they must be resolved again.
    struct Handle {
        int location = -1;
        bool isUsed() const { return location >= 0; }
    };
    Handle uniformHandle(const char* name) const { return Handle{uniformLocation(name)}; }
    unsigned linkGeneration() const { return linkGeneration_; }
    // The program must be bound.
    void setUniform1f(Handle uniform, float value);
    // The program must be bound. Names the program does not use are ignored.
    // These look the name up: for the rare paths, not every frame.
    void setUniform1f(const char* name, float value);
    void setUniform1i(const char* name, int value);
    void setUniformMatrix4(const char* name, const ovMatrix4* matrix);
    // -1 for a name the program does not use.
    int uniformLocation(const char* name) const;

    void releaseGpu();

private:
    bool compile(unsigned stage, const char* text, int length, const char* faultKind, std::string& log,
                 unsigned& shader);
    bool link();

    struct Uniform {
        std::string name;
        int location;
    };
    std::string name_;
    std::string vertexLog_;
    std::string pixelLog_;
    unsigned vertexShader_ = 0;
    unsigned pixelShader_ = 0;
    unsigned program_ = 0;
    bool linked_ = false;
    bool vertexFailed_ = false; // the last vertex text given did not compile
    unsigned linkGeneration_ = 0; // counts links, so that handles know when they are stale
    std::vector<Uniform> uniforms_;
    QOpenGLContext* owner_ = nullptr;
};

class ovGPUShaderMgr {
public:
    static ovGPUShaderMgr* getInstance();
    ovGpuShader* createGPUShader(const char* name);
    void destroyGPUShader(ovGpuShader* shader);
    void releaseGpuResources();
    void clear();

private:
    friend class ovEngineContext; // the one instance lives there
    ovGPUShaderMgr() = default;
    std::vector<std::unique_ptr<ovGpuShader>> shaders_;
};

} // namespace Orvane_nsp
