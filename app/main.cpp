#include "mainwindow/mainform.h"
#include "platform/errorbox.h"

int main(int argc, char *argv[])
{
    platform::Application app(argc, argv);
    TMainForm mainForm;
    mainForm.show();
    return app.exec();
}
