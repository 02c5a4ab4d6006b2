#pragma once
#include <string>

// "Linux 6.1.0-13-amd64": the kernel's name and release; empty when the
// system does not say.
std::string kernelRelease();
