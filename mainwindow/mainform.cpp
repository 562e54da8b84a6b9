#include "mainwindow/mainform.h"

TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent) {}
