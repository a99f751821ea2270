// The window's check marks, boxes and sliders mirror the core's state, and the control socket
// reads and sets that same state.
#include "support/app_fixture.h"
#include "support/controlscript.h"

#include "app/mainwindow.h"
#include "app/mainwindow_ui.h"
#include "app/videodisplay.h"
#include "core/commands.h"
#include "core/controlsocket.h"
#include "core/playercore.h"
#include "platform/videorenderer.h"

#include <QAction>
#include <QCheckBox>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace zuv;
using namespace zuv::test;
using namespace Qt::StringLiterals;

namespace {

const QString kSuccess = u"success"_s;

// A shown window with a control socket on its core and a script connected to it.
struct Scripted {
    Scripted() : form(app.start()) {
        if (!form)
            return;
        app.showAndSettle();
        control = std::make_unique<ControlSocket>(form->core().playerCommands());
        const QString path = folder.filePath(u"zuv.sock"_s);
        QString error;
        listening = control->listen(path, &error);
        script = std::make_unique<ControlScript>(path);
    }
    bool ready() { return form && listening && script->connected(); }

    AppFixture app;
    TForm1 *form;
    QTemporaryDir folder;
    std::unique_ptr<ControlSocket> control;
    bool listening = false;
    std::unique_ptr<ControlScript> script;
};

} // namespace

// An option set through the socket ticks its menu item and its box; one ticked in the window is
// what the socket reads and is told. An entry that acts on its option acts when the socket
// changes it, and one the menu offers disabled is not changed.
TEST(WindowState, OptionsAgreeBetweenMenuBoxAndSocket) {
    Scripted s;
    ASSERT_TRUE(s.ready());
    TForm1 &form = *s.form;
    ControlScript &script = *s.script;
    QAction *repeat = form.ui.action(u"Repeat1"_s);
    ASSERT_EQ(script.run(words({u"observe_property"_s, 1, u"option/repeat"_s})), kSuccess);

    EXPECT_EQ(script.run(words({u"set_property"_s, u"option/repeat"_s, true})), kSuccess);
    EXPECT_TRUE(form.core().options().repeat());
    EXPECT_TRUE(repeat->isChecked());
    EXPECT_TRUE(form.ui.CheckBox1->isChecked());
    form.ui.CheckBox1->click();
    EXPECT_FALSE(repeat->isChecked());
    EXPECT_EQ(script.get("option/repeat"), QJsonValue(false));
    repeat->trigger();
    EXPECT_TRUE(form.ui.CheckBox1->isChecked());
    EXPECT_EQ(script.get("option/repeat"), QJsonValue(true));
    EXPECT_TRUE(waitFor([&] {
        return script.eventData(1) == QList<QJsonValue>{QJsonValue(false), QJsonValue(true),
                                                        QJsonValue(false), QJsonValue(true)};
    })) << script.eventData(1).size();

    // Stay On Top acts on the window as its menu item does.
    EXPECT_EQ(script.run(words({u"option"_s, u"stay-on-top"_s, u"on"_s})), kSuccess);
    EXPECT_TRUE(form.ui.action(u"StayOnTop1"_s)->isChecked());
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(script.run(words({u"set_property"_s, u"option/stay-on-top"_s, false})), kSuccess);
    EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    // "Enabled" follows the socket; the "Auto SD" box keeps its own state.
    EXPECT_EQ(script.run(words({u"option"_s, u"auto-shutdown"_s, u"toggle"_s})), kSuccess);
    EXPECT_TRUE(form.ui.action(u"AutoShutdown1"_s)->isChecked());
    EXPECT_FALSE(form.ui.CheckBox2->isChecked());
    form.ui.CheckBox2->click();
    form.ui.CheckBox2->click();
    EXPECT_EQ(script.get("option/auto-shutdown"), QJsonValue(false));

    // The automatic download is offered only while the start-up check is ticked.
    EXPECT_EQ(script.run(words({u"option"_s, u"auto-download-updates"_s, u"on"_s})),
              u"auto-download-updates cannot be changed now"_s);
    EXPECT_FALSE(form.ui.action(u"autodownload"_s)->isChecked());
    form.ui.action(u"lastart"_s)->trigger();
    EXPECT_EQ(script.get("option/check-updates-at-start"), QJsonValue(true));
    EXPECT_EQ(script.run(words({u"option"_s, u"auto-download-updates"_s, u"on"_s})), kSuccess);
    EXPECT_TRUE(form.ui.action(u"autodownload"_s)->isChecked());
}

// The keypad's zoom keys, the slider and the socket move one zoom, which the picture takes; it
// stays within 0..99 whichever way it is moved.
TEST(WindowState, ZoomAgreesBetweenKeysSliderSocketAndPicture) {
    Scripted s;
    ASSERT_TRUE(s.ready());
    TForm1 &form = *s.form;
    ControlScript &script = *s.script;
    QSlider &slider = *form.ui.TrackBar1;
    const VideoRenderer &picture = form.display().overlayRenderer();
    ASSERT_EQ(script.run(words({u"observe_property"_s, 2, u"zoom"_s})), kSuccess);

    QTest::keyClick(&form, Qt::Key_Asterisk, Qt::KeypadModifier);
    EXPECT_EQ(slider.value(), 5);
    EXPECT_EQ(picture.digitalZoom(), 5);
    EXPECT_EQ(script.get("zoom"), QJsonValue(5));

    slider.setValue(40);
    EXPECT_EQ(picture.digitalZoom(), 40);
    EXPECT_EQ(script.get("zoom"), QJsonValue(40));

    EXPECT_EQ(script.run(words({u"set_property"_s, u"zoom"_s, 150})), kSuccess);
    EXPECT_EQ(slider.value(), 99);
    EXPECT_EQ(picture.digitalZoom(), 99);
    QTest::keyClick(&form, Qt::Key_Asterisk, Qt::KeypadModifier);
    EXPECT_EQ(form.core().panel().zoom(), 99);

    const QJsonObject answer = script.request(words({u"zoom"_s, u"add"_s, -97}));
    EXPECT_EQ(answer.value(QLatin1String("data")), QJsonValue(2));
    QTest::keyClick(&form, Qt::Key_Slash, Qt::KeypadModifier);
    EXPECT_EQ(slider.value(), 0);
    EXPECT_EQ(picture.digitalZoom(), 0);
    EXPECT_TRUE(waitFor([&] {
        return script.eventData(2) == QList<QJsonValue>{QJsonValue(0),  QJsonValue(5),
                                                        QJsonValue(40), QJsonValue(99),
                                                        QJsonValue(2),  QJsonValue(0)};
    })) << script.eventData(2).size();
}
