#pragma once
// Basic types and enumerations of the engine boundary. The numbers callers pass
// are the engine's own; their meaning inside the engine is fixed in one place,
// ov_enums.cpp.

namespace Orvane_nsp {

using OV_BOOLEAN = int;     // 0 or 1
using OV_RETURN_CODE = int; // 0 = success
constexpr OV_BOOLEAN OV_TRUE = 1;
constexpr OV_BOOLEAN OV_FALSE = 0;
constexpr OV_RETURN_CODE OV_SUCCESS = 0;
constexpr OV_RETURN_CODE OV_FAILURE = 1;

// Trace levels: a message is written when its level is at or below the
// current level.
enum class OV_TRACE_LEVEL : int {
    Error = 1,
    Failure = 2, // shader and resource failures
    Warning = 3,
    Info = 4,
};

enum class OV_RENDERER_TYPE : int { OpenGL = 1 /* the only renderer there is */ };

} // namespace Orvane_nsp
