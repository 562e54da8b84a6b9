#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

struct SignEntry
{
    QString number;
    QString meaning;
};

struct SignGroup
{
    QString folder;
    QList<SignEntry> signs;
};

// Reads the UTF-8 sign list: a line "[folder]" starts a group, "number<TAB>meaning" adds a sign
// to it; blank lines and lines starting with '#' are skipped. Sets *error and returns nothing
// when a line breaks the rules the program relies on (see the checks in the source).
QList<SignGroup> parseSignList(const QByteArray &utf8, QString *error);

// Windows-1252 bytes of text, e.g. "Gefälle" -> 47 65 66 E4 6C 6C 65. Sets *ok to false when a
// character has no code there.
QByteArray toWindows1252(const QString &text, bool *ok);

// A group's text.txt: "number<TAB>meaning<CR><LF>" per sign, in Windows-1252.
QByteArray catalogueText(const SignGroup &group, QString *error);
