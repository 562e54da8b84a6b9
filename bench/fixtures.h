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

// 45 sign-like pictures of about 600 x 600 in folder, named 101.jpg and on.
std::vector<std::string> MakeSigns(const std::string &folder);

// The pictures of the measurements of single tiles and builds: 45 signs, 45 photographs of
// 2000 x 1500 and one of 8000 x 6000, in root.
struct Fixtures
{
    std::vector<std::string> signs;
    std::vector<std::string> photos;
    std::string big;
};

Fixtures MakeFixtures(const std::string &root);

// A sign library whose second group holds copies of pictures (cycling through them up to
// count); the first group holds one small picture, so that the first paint costs nothing.
// Where links are asked for, the copies are hard links where the file system allows them; with
// selected, the settings select the second group, so that the program builds it at its start.
struct LibraryOptions
{
    bool links = false;
    bool selected = false;
};

std::string MakeLibrary(const std::string &root, const std::vector<std::string> &pictures,
                        int count, LibraryOptions options = {});

} // namespace bench
