#include "resources/resources.h"

#include <QtCore/qglobal.h>

void initLotsmarResources()
{
    // Expands to a call of the initialiser that rcc generates for resources.qrc.
    Q_INIT_RESOURCE(resources);
}
