/*
 * Reads the whole file and parses it as JSON; an unparsable or non-object document gives an empty
 * object.
 */
#include "tests/support/json_file.h"

#include "tests/support/child_process.h"

#include <QByteArray>
#include <QJsonDocument>

namespace testsupport {

QJsonObject readJsonObject(const std::string& path)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(readFile(path))).object();
}

} // namespace testsupport
