#pragma once

#include "support/tempdir.h"

#include <QRgb>

#include <string>

class QMessageBox;

// A sign library in a temporary folder that is the working folder while the fixture lives.
class LibraryFixture
{
public:
    explicit LibraryFixture(bool withGroups = true);
    ~LibraryFixture();

    static std::string GroupFolder(int group);

    std::string Base() const { return m_dir.Path() + "/"; }
    std::string GroupDir(int group) const { return Base() + GroupFolder(group); }
    std::string PicturePath(int group, const std::string &name) const;

    // A picture of one colour with a black square in its top-left quarter.
    void AddPicture(int group, const std::string &name, int width = 60, int height = 50,
                    QRgb colour = 0xff3366cc) const;
    void WriteCatalogue(int group, const std::string &text) const;
    void WriteSettings(const std::string &text) const;
    std::string ReadSettings() const;

private:
    testsupport::TempDir m_dir;
    std::string m_previousDir;
};

// Answers the next modal message box with key once it shows, after handing it to inspect.
void AnswerNextMessageBox(int key, std::string *text = nullptr);
