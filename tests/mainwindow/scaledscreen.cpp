// Links into the tests that run on a screen of device pixel ratio 2: the factor is set before
// main() starts the application.
#include <QByteArray>
#include <QtGlobal>

namespace {

[[maybe_unused]] const bool ScaledScreen = qputenv("QT_SCALE_FACTOR", "2");

} // namespace
