#pragma once

#include <QLoggingCategory>
#include <QString>
#include <exception>
#include <type_traits>
#include <utility>

// The one way an entry point from the event loop (a slot, an event handler, a timer) deals
// with an exception: log it with its cause and show the standard error box. Qt does not let an
// exception pass through its event loop, so nothing may leave such an entry point.

// An exception that also derives from AlreadyReported has been told to the user already (the
// same failure met again by a later step of one action): it is logged, not shown again.
struct AlreadyReported
{
};

// A subsystem's category, as declared in logging.h: lcArchive, lcData, ...
using LogCategory = const QLoggingCategory& (*)();

// The text an exception carries (DbError's what() is the engine's message).
QString exceptionText(const std::exception_ptr& error);

// Logs the failure under category and shows it with ShowException.
void reportException(LogCategory category, const std::exception_ptr& error);

// Runs work; an exception is reported and swallowed. Returns whether work finished.
template <class F> bool guarded(LogCategory category, F&& work) noexcept
{
    try {
        std::forward<F>(work)();
        return true;
    } catch (...) {
        reportException(category, std::current_exception());
    }
    return false;
}

// Wraps a slot for connect(): the same as guarded() around each call. Like connect() itself,
// it lets work ignore the signal's arguments (a plain lambda on clicked(bool)).
template <class F> auto guardedSlot(LogCategory category, F work)
{
    return [category, work = std::move(work)](auto&&... args) mutable {
        guarded(category, [&] {
            if constexpr (std::is_invocable_v<F&, decltype(args)...>)
                work(std::forward<decltype(args)>(args)...);
            else
                work();
        });
    };
}

// The same for a handler of a window: connect(button, &QPushButton::clicked, this,
// guardedSlot(lcArchive, this, &Window::btnClick)).
template <class C, class R> auto guardedSlot(LogCategory category, C* object, R (C::*handler)())
{
    return guardedSlot(category, [object, handler] { (object->*handler)(); });
}
