/*
 * Writes an executable shell-script xdg-open into directory/bin that appends its first argument to
 * `record`, and returns that bin path.
 */
#include "tests/support/browser_stand_in.h"

#include <sys/stat.h>

#include <fstream>

namespace testsupport {

std::string makeBrowserStandIn(const std::string& directory, const std::string& record)
{
    const std::string bin = directory + "/bin";
    mkdir(bin.c_str(), 0755);
    const std::string opener = bin + "/xdg-open";
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << record << "'\n";
    chmod(opener.c_str(), 0755);
    return bin;
}

} // namespace testsupport
