#pragma once

#include <QString>

#include <map>
#include <string>

namespace progress {

// The meanings of a group's catalogue by their keys, as the answer list shows them: the key is
// the line's part before its first tab without the blanks around it, the meaning the rest. Empty
// when the catalogue cannot be read.
std::map<std::string, QString> catalogueMeanings(const std::string &cataloguePath);

} // namespace progress
