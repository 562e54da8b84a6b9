#pragma once

#include <string>

namespace platform {

// Opens a document in the desktop's default viewer and returns at once.
void openDocument(const std::string &path);

// From now on documents are opened through the desktop's opener (xdg-open), whose end is
// watched: where no viewer could open a document, a box over the active window says so, naming
// the document. Without it, openDocument hands the document to Qt, which does not tell.
void watchDocumentOpening();

} // namespace platform
