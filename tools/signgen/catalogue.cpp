/*
 * Turns a UTF-8 sign list into groups of numbered signs and writes each group back as Windows-1252
 * catalogue text. parseSignList checks every line and stops at the first fault, giving an empty
 * list and a message naming the line. catalogueText takes one parsed group and encodes each entry
 * through toWindows1252, so a meaning the code page cannot hold fails only at that step.
 */
#include "catalogue.h"

#include <QSet>
#include <QStringList>

#include <array>

namespace {

// Windows-1252 0x80..0x9F; 0 where the code page leaves the byte undefined.
constexpr std::array<char16_t, 32> HighControlRange = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Digits with the catalogue's separators; a value in the number keeps its decimal comma
// (262-5,5 is the ban for 5,5 t).
bool isSignNumber(const QString &number)
{
    // Without this check an empty number would pass, because the loop below never runs.
    if (number.isEmpty())
        return false;
    for (const QChar c : number) {
        if (!c.isDigit() && c != u'.' && c != u'-' && c != u',')
            return false;
    }
    return true;
}

QString lineError(int lineNumber, const QString &what)
{
    return QStringLiteral("line %1: %2").arg(lineNumber).arg(what);
}

} // namespace

QList<SignGroup> parseSignList(const QByteArray &utf8, QString *error)
{
    QList<SignGroup> groups;
    // Splitting on the line feed and then dropping a trailing carriage return reads files with
    // either line ending.
    const QStringList lines = QString::fromUtf8(utf8).split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNumber = i + 1;
        QString line = lines.at(i);
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        // A bracketed line opens a group named by what lies between the brackets, so "[A]" becomes
        // "A".
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            groups.append(SignGroup{line.mid(1, line.size() - 2), {}});
            continue;
        }
        const QStringList fields = line.split(u'\t');
        // A line with no group above it fails here, and so does a meaning that contains a tab,
        // since it splits into three fields.
        if (groups.isEmpty() || fields.size() != 2) {
            *error =
                lineError(lineNumber, QStringLiteral("expected number<TAB>meaning in a group"));
            return {};
        }
        const SignEntry entry{fields.at(0), fields.at(1)};
        if (!isSignNumber(entry.number)) {
            *error = lineError(lineNumber, QStringLiteral("bad sign number"));
            return {};
        }
        // A meaning that differs from its trimmed self has blanks at one end.
        if (entry.meaning.trimmed().isEmpty() || entry.meaning.trimmed() != entry.meaning) {
            *error = lineError(lineNumber, QStringLiteral("meaning empty or padded with blanks"));
            return {};
        }
        SignGroup &group = groups.last();
        // Duplicates are only checked within the current group, so the same number may appear in
        // two groups.
        for (const SignEntry &earlier : std::as_const(group.signs)) {
            if (earlier.number == entry.number) {
                *error = lineError(lineNumber, QStringLiteral("number listed twice"));
                return {};
            }
            // The answer list is searched without regard to case, so case alone must not
            // tell two meanings apart.
            if (earlier.meaning.compare(entry.meaning, Qt::CaseInsensitive) == 0) {
                *error = lineError(lineNumber, QStringLiteral("meaning listed twice"));
                return {};
            }
        }
        group.signs.append(entry);
    }
    // A file of only blank and comment lines returns an empty list with the error set.
    if (groups.isEmpty())
        *error = QStringLiteral("no group in the sign list");
    return groups;
}

QByteArray toWindows1252(const QString &text, bool *ok)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    *ok = true;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // ASCII and U+00A0..U+00FF keep their value as the byte, so U+00FC becomes 0xFC.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            bytes.append(static_cast<char>(u));
            continue;
        }
        bool found = false;
        // Entry i stands for byte 0x80 + i, so U+20AC at index 0 becomes 0x80; a character outside
        // the table, including each half of a surrogate pair, fails.
        for (std::size_t i = 0; i < HighControlRange.size(); ++i) {
            if (HighControlRange[i] != 0 && HighControlRange[i] == u) {
                bytes.append(static_cast<char>(0x80 + i));
                found = true;
                break;
            }
        }
        if (!found) {
            *ok = false;
            return {};
        }
    }
    return bytes;
}

QByteArray catalogueText(const SignGroup &group, QString *error)
{
    QByteArray text;
    for (const SignEntry &sign : group.signs) {
        bool ok = false;
        // Each line is number, tab, meaning and CRLF, and the first entry that cannot be encoded
        // makes the whole result empty.
        const QByteArray line = toWindows1252(sign.number + u'\t' + sign.meaning, &ok);
        if (!ok) {
            *error =
                QStringLiteral("%1: meaning not representable in Windows-1252").arg(sign.number);
            return {};
        }
        text += line + "\r\n";
    }
    return text;
}
