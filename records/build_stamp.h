#pragma once

// When this build was compiled, in the compiler's own layouts: "Jan  6 2009"
// and "13:11:42". One stamp for the whole program, so that every place that
// shows or sends it agrees.
extern const char* const buildDate;
extern const char* const buildTime;
