#pragma once

#include <QString>

#include <functional>

class QObject;

namespace zuv {

// Results of WinExecThen, kept at the Windows values that callers compare with.
inline constexpr int WaitObject0 = 0;         // the process ended within the time-out
inline constexpr int WaitTimeout = 258;       // still running when the time-out passed
inline constexpr int ErrorFileNotFound = 2;   // no such program (or an empty command line)
inline constexpr int ErrorAccessDenied = 5;   // the program exists but may not be executed
inline constexpr int ErrorBadExeFormat = 193; // executable, but the system could not run it

// Starts the command line as a new process with no standard input or output of ours: blanks
// separate words, double quotes group them, three double quotes stand for a literal one
// (QProcess::splitCommand; no shell runs), and returns at once. `done` gets the result on the
// event loop when the process ends, timeoutMs passes (negative: no limit) or the start fails; a
// process still running at the time-out is left running. Dropped when `context` goes first.
void WinExecThen(const QString &commandLine, int timeoutMs, QObject *context,
                 std::function<void(int result)> done);

// Writes the resource ":/<resourceType>/<resourceName>" byte for byte to fileName, replacing
// it. False when the resource is missing or the file cannot be written.
bool ExtractRes(const QString &resourceType, const QString &resourceName, const QString &fileName);

} // namespace zuv
