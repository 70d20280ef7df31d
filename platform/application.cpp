#include "application.h"

#include "errorpath.h"
#include "logging.h"

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    // Qt's own dialogs speak the program's language through its translations; a desktop's
    // native file dialog would speak the desktop's.
    setAttribute(Qt::AA_DontUseNativeDialogs);
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    // The last resort: every entry point of ours reports through guarded() itself, so an
    // exception arriving here is a fault worth noting in the log.
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        qCCritical(lcPlatform) << "exception escaped an event handler of"
                               << (receiver ? receiver->metaObject()->className() : "?");
        reportException(lcPlatform, std::current_exception());
    }
    return false;
}
