#pragma once

#include <QImage>

#include <string>
#include <vector>

namespace bench {

// A traffic-sign-like picture: flat colours, a white ground, a triangle or a disc with a
// border, a dark symbol, antialiased edges, as drawn from vector sources.
QImage MakeSign(int seed, int width, int height);

// A photograph-like picture: smooth gradients and noise with fine grain, so that little of it
// compresses to flat blocks.
QImage MakePhoto(int seed, int width, int height);

// count photograph-like pictures of 4000 x 3000 at quality 92 (about 2.9 MB each, as a phone
// takes them) in folder, named photo-001.jpg and on; those already there are kept, the missing
// ones made on all cores. Returns their paths in order.
std::vector<std::string> PhonePhotos(const std::string &folder, int count);

} // namespace bench
