/*
 * Hands the target to the desktop's URL opener after QUrl::fromUserInput makes a URL of it.
 */
#include "platform/shell.h"

#include <QDesktopServices>
#include <QUrl>

namespace platform {

int openInShell(const char* target)
{
    if (!target || !*target)
        return 0;
    return QDesktopServices::openUrl(QUrl::fromUserInput(QString::fromUtf8(target))) ? 1 : 0;
}

} // namespace platform
