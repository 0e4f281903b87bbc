// Start-up: the application object with its single-instance probe, the UI scale
// factor, and the sign-in window; the windows drive everything from there.
#include "config.h"
#include "signin/login.h"
#include "singleapplication.h"

int main(int argc, char** argv) {
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    SingleApplication app(argc, argv);
    SingleApplication::measureUiScale();

    Login login(nullptr);
    login.show();
    return app.exec();
}
