#pragma once

// Ends the program cleanly on SIGTERM, SIGINT and SIGHUP: sets quittingWithoutQuestions(),
// ends every modal dialog and message box, and leaves the event loops, so that the caller of
// QApplication::exec() can drop the windows and close the database as after a normal end.
//
// The embedded database engine installs handlers of its own for these signals when it first
// attaches (they shut the engine down and leave the program running without a connection), so
// this must run after the database is open. Returns whether our handlers are in place for all
// three signals; a later call installs them again.
bool installQuitSignals();
