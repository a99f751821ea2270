#include "app/commandbinding.h"
#include "core/commandtable.h"

#include <QAction>
#include <QWidget>

#include <gtest/gtest.h>

using namespace zuv;

// A mode hides its items when it is left and shows them when it is entered again; they come back
// as enabled as they were, and a command disabled while hidden stays disabled.
TEST(CommandBinding, HidingAndShowingKeepsTheEnabledState) {
    CommandTable commands;
    QWidget window;
    auto *action = new QAction(&window);
    action->setObjectName(QStringLiteral("CaptureView1"));
    bindCommandActions(commands, &window);
    const QString id = QStringLiteral("CaptureView1");

    commands.setVisible(id, true);
    ASSERT_TRUE(action->isEnabled());
    commands.setVisible(id, false);
    commands.setVisible(id, true);
    EXPECT_TRUE(commands.isEnabled(id));
    EXPECT_TRUE(action->isEnabled());

    commands.setVisible(id, false);
    commands.setEnabled(id, false);
    commands.setVisible(id, true);
    EXPECT_FALSE(commands.isEnabled(id));
    EXPECT_FALSE(action->isEnabled());
}
