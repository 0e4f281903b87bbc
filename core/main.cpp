// Start-up. The sign-in window is not part of this build yet: the client says so and
// ends, while the stand-in web service keeps serving the sample studio.
#include <QApplication>
#include <QTextStream>

#include "config.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTextStream(stdout) << "Kestrimo " << Config::version << ": the sign-in window is not built yet; "
                        << "the web service answers at " << Config::serverUrl << Qt::endl;
    return 0;
}
