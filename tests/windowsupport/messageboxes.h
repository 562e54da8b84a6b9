#pragma once

#include <QTimer>

#include <string>
#include <vector>

// Answers the next modal message box with key once it shows, after handing its text to text.
void answerNextMessageBox(int key, std::string *text = nullptr);

// Answers every message box that shows while it lives and keeps their texts, so that a box
// no test expects fails the test instead of blocking it.
class MessageBoxes
{
public:
    MessageBoxes();

    // The texts shown since the last call.
    std::vector<std::string> take();

private:
    QTimer m_timer;
    std::vector<std::string> m_texts;
};
