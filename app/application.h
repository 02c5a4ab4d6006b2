#pragma once

// The program's life on the main thread: settings, engine, window, rendering
// thread, event loop, orderly shutdown, report. Returns the exit status.
int runApplication(int argc, char** argv);
