#pragma once

// Registers the window's pictures and icon (":/richtig.png", ":/falsch.png",
// ":/zeigantwort.png", ":/lotsmar.png"). Resources in a static library are not registered on
// their own, so call this once before the first of them is loaded.
void InitLotsmarResources();
