#pragma once
#include "records/run_settings.h"

#include <string>
#include <vector>

// What the command line holds that the substring search would pass over in
// silence: words that are no option ("--width 200", "/WIDTH=200"), valued
// options given without their number, options given again, and values the
// program replaces or cannot use, each saying what is used instead.
//
// `arguments` are the program's arguments without its name, as
// commandLineText joins them; `parsed` is what parseCommandLine made of that
// text (nothing here changes it); `processorCount` bounds the affinity masks.
// The texts are single lines without "warning:" in front, naming each word as
// it was typed ("--width", not "/width").
std::vector<std::string> commandLineWarnings(const std::vector<std::string>& arguments, const RunSettings& parsed,
                                             unsigned processorCount);
