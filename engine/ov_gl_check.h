#pragma once
// Debug builds check for OpenGL errors after the engine's calls and write them
// to the trace log; release builds compile the checks away.
#if defined(OV_GL_DEBUG_CHECKS)
#include "engine/ov_trace_mgr.h"
#define OV_CHECK_GL(gl)                                                                                   \
    do {                                                                                                  \
        for (GLenum ovError = (gl)->glGetError(); ovError != GL_NO_ERROR; ovError = (gl)->glGetError()) \
            ::Orvane_nsp::ovTraceMgr::getInstance()->logTrace(::Orvane_nsp::OV_TRACE_LEVEL::Error,             \
                                                              "GL error 0x%04x at %s:%d", ovError, __FILE__, \
                                                              __LINE__);                                     \
    } while (0)
#else
#define OV_CHECK_GL(gl) ((void)0)
#endif
