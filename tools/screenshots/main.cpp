// Renders Kavel's views with fixed data into PNG files for the README and the package metadata.
// Usage: kavel_screenshots [FOLDER] [SCENE...]; FOLDER defaults to docs/screenshots.

#include "AccountScenes.h"
#include "ScreenshotScene.h"
#include "ScreenshotWriter.h"
#include "SettingsScene.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>

#include <vector>

using namespace kavel;

namespace {

std::vector<ScreenshotScene> scenes()
{
    // Each subsystem's scene function is declared in its own file and listed here.
    return { accountWindowScene(), onboardingScene(), settingsScene() };
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kavel"));

    QStringList arguments = QApplication::arguments().mid(1);
    const QDir folder(arguments.isEmpty() ? QStringLiteral("docs/screenshots") : arguments.takeFirst());
    if (!QDir().mkpath(folder.path())) {
        QTextStream(stderr) << "cannot create " << folder.path() << Qt::endl;
        return 1;
    }

    ScreenshotWriter writer(folder);
    bool ok = true;
    for (const ScreenshotScene &scene : scenes()) {
        if (arguments.isEmpty() || arguments.contains(scene.name)) {
            ok = scene.render(writer) && ok;
        }
    }
    return ok ? 0 : 1;
}
