#pragma once

// Registers the window's pictures and icon (":/richtig.png", ":/falsch.png",
// ":/zeigantwort.png", ":/lotsmar.png", and the first three drawn at twice the size for screens
// of device pixel ratio 2, ":/richtig@2x.png" and so on). Resources in a static library are not
// registered on their own, so call this once before the first of them is loaded.
void initLotsmarResources();
