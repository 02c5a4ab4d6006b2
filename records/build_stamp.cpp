/*
 * Fixed once, at compile time, from the preprocessor's predefined date and time macros.
 */
#include "records/build_stamp.h"

const char* const buildDate = __DATE__;
const char* const buildTime = __TIME__;
