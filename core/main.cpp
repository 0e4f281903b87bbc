// Start-up: the application object with its single-instance probe, the UI scale
// factor, and the sign-in window; the windows drive everything from there.
#include "config.h"
#include "signin/login.h"
#include "singleapplication.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

int main(int argc, char** argv) {
#ifdef __GLIBC__
    // Icon and picture jobs free many mid-sized buffers while the GUI thread places
    // their results; with glibc's default the GUI thread keeps trimming the heap and
    // icons arrive in bursts. Keep up to 64 MB of freed heap for reuse instead.
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    SingleApplication app(argc, argv);
    SingleApplication::measureUiScale();

    Login login(nullptr);
    login.show();
    return app.exec();
}
