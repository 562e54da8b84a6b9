#pragma once

namespace mainwindow {
class TMainForm;
}

// Opens the group selector's list with a click and clicks its entry index, as a hand does.
void pickGroup(mainwindow::TMainForm &form, int index);
