/*
 * Reads the kernel's name and release through uname; empty on failure.
 */
#include "records/kernel_release.h"

#include <sys/utsname.h>

std::string kernelRelease()
{
    utsname names{};
    if (uname(&names) != 0)
        return {};
    return std::string(names.sysname) + " " + names.release;
}
