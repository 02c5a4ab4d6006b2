#include "bench/screenshot_taker.h"

void ScreenshotTaker::take() {}
