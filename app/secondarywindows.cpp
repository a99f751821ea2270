#include "app/secondarywindows.h"

#include "app/mainwindow.h"
#include "app/schedulecommands.h"

#include <QAction>

using namespace Qt::StringLiterals;

namespace zuv {

namespace {

void shell(QDialog *window, const QString &className, const QString &caption) {
    window->setObjectName(className);
    window->setWindowTitle(caption);
    window->hide();
}

} // namespace

TColorControlForm::TColorControlForm(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    shell(this, u"TColorControlForm"_s, QString());
    resize(163, 226);
    buildControls();
}

SecondaryWindows SecondaryWindows::create(QWidget *mainWindow) {
    SecondaryWindows windows;
    auto make = [&windows, mainWindow]<typename Window>(Window *&slot) {
        slot = new Window(mainWindow);
        windows.creationOrder.append(slot->objectName());
    };
    make(windows.ColorControlForm);
    make(windows.Form2);
    make(windows.AboutBox);
    make(windows.Form14);
    auto *form1 = qobject_cast<TForm1 *>(mainWindow);
    if (form1)
        windows.Form14->attach(form1->core().mixer());
    make(windows.Form4);
    make(windows.Form6);
    make(windows.Form8);
    make(windows.Form9);
    make(windows.Form10);
    // Its check box starts from "Offer Auto Resume", which the main window has read by now.
    if (form1)
        windows.Form10->FormCreate(form1->core().options().offerAutoResume());
    make(windows.Form5);
    make(windows.Form7);
    make(windows.Form11);
    make(windows.Form12);
    if (form1)
        windows.Form12->attach(form1->core().fmRadio(), *form1->core().services().dialogs);
    make(windows.Form15);
    // It starts from the capture settings, which the main window has read by now.
    if (form1)
        windows.Form15->FormCreate(form1->settings(), *form1->core().services().dialogs);
    make(windows.Form16);
    make(windows.Form17);
    // It lists the stored tasks as it is created.
    if (auto *schedule = mainWindow->findChild<ScheduleCommands *>())
        schedule->attach(windows.Form17);
    make(windows.Form18);
    make(windows.Form20);
    make(windows.Form19);
    if (form1)
        windows.Form19->attach(form1->core().mixer());
    make(windows.Form13);
    if (form1)
        attachControlPanel(windows.Form13, *form1);
    make(windows.Form21);
    return windows;
}

} // namespace zuv
