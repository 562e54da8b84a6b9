#include "progress/catalogue.h"

#include "platform/displaytext.h"
#include "signlib/regularfile.h"
#include "signlib/signlibrary.h"
#include "signlib/text.h"

namespace progress {

std::map<std::string, QString> catalogueMeanings(const std::string &cataloguePath)
{
    std::map<std::string, QString> meanings;
    signlib::RegularFile file(cataloguePath);
    std::string bytes;
    if (!file.isOpen() || file.readAll(bytes, signlib::SignLibrary::MaxCatalogueBytes) !=
                              signlib::RegularFile::ReadResult::Read)
        return meanings;
    const std::string text = signlib::decodeCatalogueBytes(std::move(bytes));
    const bool utf8 = signlib::isValidUtf8(text);
    for (const std::string &line : signlib::splitCatalogueLines(text)) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        const std::string key = signlib::trim(std::string_view(line).substr(0, tab));
        // The first line of a key is the one a learner sees first in the list.
        if (!key.empty() && !meanings.contains(key))
            meanings.emplace(key, platform::catalogueText(line.substr(tab + 1), utf8));
    }
    return meanings;
}

} // namespace progress
