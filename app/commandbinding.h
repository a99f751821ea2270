#pragma once

#include <QString>

class QAbstractButton;
class QWidget;

namespace zuv {

class CommandTable;

// Every action under `root` whose object name is a command mirrors it both ways: check mark,
// enabled and visible follow the table (and a change made on the action reaches the table), the
// caption follows the table, and choosing the action runs the command.
void bindCommandActions(CommandTable &commands, QWidget *root);

// The button runs the command; a button that is a command of its own is enabled while it is.
void bindCommandButton(CommandTable &commands, QAbstractButton *button, const QString &id);

} // namespace zuv
