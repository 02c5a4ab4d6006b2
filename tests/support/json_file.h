#pragma once
#include <QJsonObject>

#include <string>

namespace testsupport {

// The JSON object in the file at `path`; an empty object when the file is
// missing or holds no object, so a check on a field then fails with the
// field's name.
QJsonObject readJsonObject(const std::string& path);

} // namespace testsupport
