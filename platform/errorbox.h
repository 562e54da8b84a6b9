#pragma once

#include <QString>

class QWidget;

namespace platform {

// The standard error box's text: a full stop is appended when the last character sorts after
// the full stop ("... geöffnet werden" -> "... geöffnet werden."; "(.png)" stays).
QString errorBoxText(const QString &message);

// Error box: critical icon, one OK button, titled with the application's name.
void showErrorBox(QWidget *parent, const QString &message);

// Information box of the fatal messages: titled "Information", the single button "OK".
void showInformationBox(QWidget *parent, const QString &message);

} // namespace platform
