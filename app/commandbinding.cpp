#include "app/commandbinding.h"

#include "core/commandtable.h"

#include <QAbstractButton>
#include <QAction>
#include <QWidget>

namespace zuv {

void bindCommandActions(CommandTable &commands, QWidget *root) {
    for (QAction *action : root->findChildren<QAction *>()) {
        const QString id = action->objectName();
        const CommandTable::Entry *entry = commands.entry(id);
        if (!entry)
            continue;
        action->setText(entry->caption);
        action->setCheckable(entry->checkable);
        action->setChecked(entry->checked);
        action->setEnabled(entry->enabled);
        action->setVisible(entry->visible);
        QObject::connect(action, &QAction::triggered, &commands, [&commands, action, id] {
            commands.setChecked(id, action->isChecked());
            commands.run(id);
        });
        // Exclusive groups and the window's own layouts change actions directly.
        QObject::connect(action, &QAction::toggled, &commands,
                         [&commands, id](bool on) { commands.setChecked(id, on); });
        // Qt disables a hidden action by itself; that is no choice of the command's, and taking it
        // over would leave a mode's items disabled once the mode hides and shows them again.
        QObject::connect(action, &QAction::enabledChanged, &commands,
                         [&commands, action, id](bool on) {
                             if (action->isVisible())
                                 commands.setEnabled(id, on);
                         });
        QObject::connect(action, &QAction::visibleChanged, &commands,
                         [&commands, action, id] { commands.setVisible(id, action->isVisible()); });
        QObject::connect(&commands, &CommandTable::checkedChanged, action,
                         [action, id](const QString &changed, bool on) {
                             if (changed == id)
                                 action->setChecked(on);
                         });
        QObject::connect(&commands, &CommandTable::enabledChanged, action,
                         [action, id](const QString &changed, bool on) {
                             if (changed == id)
                                 action->setEnabled(on);
                         });
        QObject::connect(&commands, &CommandTable::captionChanged, action,
                         [action, id](const QString &changed, const QString &caption) {
                             if (changed == id)
                                 action->setText(caption);
                         });
        QObject::connect(&commands, &CommandTable::visibleChanged, action,
                         [action, id](const QString &changed, bool on) {
                             if (changed == id)
                                 action->setVisible(on);
                         });
    }
}

void bindCommandButton(CommandTable &commands, QAbstractButton *button, const QString &id) {
    QObject::connect(button, &QAbstractButton::clicked, &commands,
                     [&commands, id] { commands.run(id); });
    // A button that stands for a menu item keeps its own state (releasing the graph disables the
    // pop-up's Play, not the Play button).
    if (id != button->objectName())
        return;
    button->setEnabled(commands.isEnabled(id));
    QObject::connect(&commands, &CommandTable::enabledChanged, button,
                     [button, id](const QString &changed, bool on) {
                         if (changed == id)
                             button->setEnabled(on);
                     });
}

} // namespace zuv
