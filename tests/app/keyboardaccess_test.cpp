#include "support/app_fixture.h"

#include "app/secondarywindows.h"
#include "app/toolcommands.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace zuv;
using namespace zuv::test;

namespace {

QString accessibleName(QWidget *widget) {
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

// Qt's own parts of a control: a list's scroll bars, the menu bar's overflow button.
bool partOfQt(const QWidget *widget) {
    for (; widget; widget = widget->parentWidget())
        if (widget->objectName().startsWith(u"qt_"))
            return true;
    return false;
}

// Every control of the window, shown or waiting for its mode, has a name a screen reader can
// say.
void expectEveryControlNamed(QWidget *window) {
    int controls = 0;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (widget->window() != window || partOfQt(widget))
            continue;
        const bool control = (widget->focusPolicy() & Qt::TabFocus) ||
                             qobject_cast<QAbstractButton *>(widget) ||
                             qobject_cast<QAbstractSlider *>(widget) ||
                             qobject_cast<QLineEdit *>(widget) || qobject_cast<QComboBox *>(widget);
        if (!control)
            continue;
        ++controls;
        EXPECT_FALSE(accessibleName(widget).isEmpty())
            << widget->metaObject()->className() << " " << widget->objectName().toStdString();
    }
    EXPECT_GT(controls, 3);
}

void tab(Qt::Key key = Qt::Key_Tab) {
    QWidget *focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    QTest::keyClick(focus, key);
    QCoreApplication::processEvents();
}

} // namespace

TEST(KeyboardAccess, EveryControlHasANameThatFollowsTheLanguage) {
    AppFixture app;
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZUV_TEST_BINARY_DIR "/lang.pak"),
                            app.programFile(QStringLiteral("lang.pak"))));
    TForm1 *form = app.start();
    ASSERT_TRUE(form);
    const SecondaryWindows windows = SecondaryWindows::create(form);
    app.showAndSettle();
    expectEveryControlNamed(form);
    EXPECT_EQ(accessibleName(form->ui.SpeedButton1), u"Play");
    EXPECT_EQ(accessibleName(form->ui.SpeedButton16), u"TV Mode"); // not its letter "T"
    EXPECT_EQ(accessibleName(form->ui.SoundLevel), u"Clip Sound Volume");
    EXPECT_EQ(accessibleName(form->ui.CheckBox1), u"Repeat");

    TForm4 *url = form->tools().urlDialog();
    ASSERT_TRUE(url);
    url->show();
    QCoreApplication::processEvents();
    expectEveryControlNamed(url);
    url->hide();

    for (QAction *item : form->ui.Language1->actions())
        if (item->text() == u"Deutsch")
            item->trigger();
    ASSERT_EQ(form->languageName(), u"Deutsch");
    expectEveryControlNamed(form);
    EXPECT_EQ(accessibleName(form->ui.SpeedButton1), u"Wiedergabe");
    EXPECT_EQ(accessibleName(form->ui.SpeedButton16), u"TV-Modus");
    EXPECT_EQ(accessibleName(form->ui.CheckBox1), u"Wiederholen");
    app.close();
}

// From the playlist Tab walks the position bar, every button that can be pressed from left to
// right, the volume row and the zoom row, and comes back to the playlist; Backtab walks back.
TEST(KeyboardAccess, TabCyclesThroughTheWindowsControls) {
    AppFixture app;
    TForm1 *form = app.start();
    ASSERT_TRUE(form);
    app.showAndSettle();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    MainWindowUi &ui = form->ui;
    ui.ListBox1->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), ui.ListBox1);

    QList<QWidget *> expected{ui.DSTrackBar1};
    for (QToolButton *button : ui.buttonRow)
        if (button->isEnabled())
            expected.append(button);
    ASSERT_GE(expected.size(), 8);
    expected.append({ui.SoundLevel, ui.CheckBox1, ui.TrackBar1, ui.CheckBox2, ui.ListBox1});
    QList<QWidget *> visited;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        tab();
        visited.append(QApplication::focusWidget());
    }
    const auto names = [](const QList<QWidget *> &widgets) {
        QStringList result;
        for (QWidget *widget : widgets)
            result.append(widget ? widget->objectName() : QStringLiteral("-"));
        return result.join(u' ').toStdString();
    };
    EXPECT_EQ(names(visited), names(expected));

    tab(Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), ui.CheckBox2);
    tab(Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), ui.TrackBar1);
    app.close();
}
