/*
 * Turns a captured exception into text and reports it: the failure is always logged, and it is
 * shown in the error box unless it already derives from AlreadyReported.
 */
#include "errorpath.h"

#include "messagebox.h"

#include <stdexcept>

QString exceptionText(const std::exception_ptr& error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what());
        if (!text.isEmpty())
            return text;
    } catch (...) {
    }
    // Reached for a null pointer, an exception not derived from std::exception, or an empty
    // what().
    return QStringLiteral("Unexpected error");
}

void reportException(LogCategory category, const std::exception_ptr& error)
{
    const QString text = exceptionText(error);
    // Rethrowing is the only way to learn the exception's dynamic type.
    try {
        std::rethrow_exception(error);
    } catch (const AlreadyReported&) {
        qCWarning(category).noquote() << "error reported before:" << text;
        return;
    } catch (...) {
    }
    qCWarning(category).noquote() << "reported error:" << text;
    try {
        ShowException(text);
    } catch (...) {
        // A presenter that fails cannot be reported through itself.
        qCCritical(category) << "the error box itself failed";
    }
}
