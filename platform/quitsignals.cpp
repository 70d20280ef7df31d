/*
 * Ends the program on termination signals through a pipe to itself. The handler only writes the
 * signal number as one byte into the pipe. A QSocketNotifier on the read end wakes the event loop,
 * which drains the pipe and calls quitWithoutQuestions with the last number read. That call sets
 * the quitting flag, rejects the visible dialogs and leaves the event loops. installQuitSignals
 * creates the pipe once and reinstalls the handlers on every call.
 */
#include "quitsignals.h"

#include "appstate.h"
#include "logging.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Signal numbers fit in one byte, which is how they travel through the pipe.
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
// -1 until the first pipe is made; [1] is written by the handler, [0] is read by the notifier.
int pipeFds[2] = {-1, -1};

extern "C" void onQuitSignal(int signo)
{
    // Only async-signal-safe work here: the event loop does the rest.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signo);
    // The pipe does not block, so when it is full the byte is dropped rather than stalling the
    // handler.
    [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &byte, 1);
    // Restored so the interrupted code sees its own errno.
    errno = saved;
}

void quitWithoutQuestions(int signo)
{
    qCInfo(lcPlatform) << "signal" << signo << "received: ending without questions";
    setQuittingWithoutQuestions(true);
    // A modal dialog runs its own loop; rejected, its caller sees a cancel. Message boxes are
    // dialogs too.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows) {
        // Only visible dialogs are rejected.
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible())
            dialog->reject();
    }
    // Ends every running loop; one started while the stack unwinds returns at once.
    QCoreApplication::exit(0);
}

bool ourHandlersInPlace()
{
    for (const int signo : kSignals) {
        struct sigaction current = {};
        // Any other handler, such as one the database engine installed, makes this false.
        if (::sigaction(signo, nullptr, &current) != 0 || current.sa_handler != onQuitSignal)
            return false;
    }
    return true;
}

} // namespace

bool installQuitSignals()
{
    // The pipe and notifier are set up once; later calls only put the handlers back.
    if (pipeFds[0] < 0) {
        if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
            qCWarning(lcPlatform) << "no pipe for the termination signals:" << strerror(errno);
            return false;
        }
        auto* notifier = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, qApp);
        QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
            unsigned char byte = 0;
            int last = 0;
            // Reads until the pipe is empty; several signals in a row lead to one quit, with the
            // last number.
            while (::read(pipeFds[0], &byte, 1) == 1)
                last = byte;
            // 0 means nothing was read, since signal numbers are never 0.
            if (last != 0)
                quitWithoutQuestions(last);
        });
    }
    // Only decides whether the debug message is worth writing.
    const bool before = ourHandlersInPlace();
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes system calls that a signal interrupts instead of failing them with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signo : kSignals)
        ::sigaction(signo, &action, nullptr);
    // The sigaction results above are not checked one by one; reading the handlers back decides
    // the result.
    const bool ok = ourHandlersInPlace();
    if (!ok)
        qCWarning(lcPlatform) << "the termination signal handlers could not be installed";
    else if (!before)
        qCDebug(lcPlatform) << "termination signals end the program from now on";
    return ok;
}
