#include "support/scripteddialogservice.h"

#include "app/channelsetup.h"
#include "capture/channelunit.h"
#include "platform/registry.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace zuv;
using namespace Qt::StringLiterals;

namespace {

// The channels without a card: no tuner, settings kept in fields.
class QuietHost : public ChannelHost {
public:
    RegistryStore *registry() override { return store.get(); }
    ChannelTuner *findTuner() override { return nullptr; }
    void setLastResult(ResultCode) override {}
    bool enhancedAudioMode() const override { return false; }
    void muteForSwitch(bool) override {}
    bool osdChannelNames() const override { return false; }
    QString statusText() const override { return {}; }
    void setStatusText(const QString &) override {}
    bool muteBoxChecked() const override { return false; }
    int mixerVolume() const override { return 0; }
    void setMixerVolume(int) override {}
    ImageLevels imageLevels() const override { return {}; }
    void setImageLevels(const ImageLevels &) override {}
    qint32 getFormatTv() override { return 0; }
    void putFormatTv(qint32) override {}
    void showMessage(const QString &) override {}
    QString channelTablePath() const override { return dir.filePath(u"channels.xml"_s); }
    void setLastChannel(int) override {}
    int lastChannel() const override { return 0; }

    std::unique_ptr<RegistryStore> store = RegistryStore::openInMemory();
    QTemporaryDir dir;
};

struct SetupWindow {
    SetupWindow() {
        TForm9::Hooks hooks;
        hooks.channels = &unit;
        hooks.dialogs = &dialogs;
        form.setHooks(hooks);
        unit.setSetupEntries({u"One | 175.25"_s, u"Two | 224.25"_s, u"Three | 471.25"_s});
    }
    void drag(int from, int to) {
        QWidget *viewport = form.ListBox1->viewport();
        const auto centre = [this](int row) {
            return form.ListBox1->visualItemRect(form.ListBox1->item(row)).center();
        };
        QTest::mousePress(viewport, Qt::LeftButton, {}, centre(from));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, centre(to));
    }
    QuietHost host;
    ChannelUnit unit{host};
    ScriptedDialogService dialogs;
    TForm9 form;
};

} // namespace

TEST(ChannelSetupDialog, EditingTheList) {
    SetupWindow w;
    w.form.show();
    // An entry click fills both edits and turns "Add" into "Change".
    w.unit.setSetupSelection(1);
    w.form.ListBox1Click();
    EXPECT_EQ(w.form.NameEdit->text(), u"Two"_s);
    EXPECT_EQ(w.form.FrequencyEdit->text(), u"224.25"_s);
    EXPECT_EQ(w.form.Button1->text(), u"Change"_s);
    EXPECT_TRUE(w.form.Button4->isEnabled());
    w.form.NameEdit->setText(u"Deux"_s);
    w.form.Button1->click();
    EXPECT_EQ(w.unit.setupEntries().at(1), u"Deux | 224.25"_s);
    EXPECT_EQ(w.form.Button1->text(), u"Add"_s);
    EXPECT_FALSE(w.form.Button1->isEnabled());
    EXPECT_FALSE(w.form.Button4->isEnabled());

    // An empty edit is refused with the message.
    w.form.NameEdit->setText(u"Four"_s);
    w.form.Button1Click();
    EXPECT_EQ(w.dialogs.messageTexts().value(0), u"Please fill both editboxes."_s);
    EXPECT_EQ(w.unit.setupEntries().size(), 3);

    // Dragging onto itself changes nothing; onto another entry moves it there.
    w.drag(0, 0);
    EXPECT_EQ(w.unit.setupEntries().first(), u"One | 175.25"_s);
    w.drag(0, 2);
    EXPECT_EQ(w.unit.setupEntries(),
              (QStringList{u"Deux | 224.25"_s, u"Three | 471.25"_s, u"One | 175.25"_s}));
    EXPECT_EQ(w.unit.setupSelection(), 2);

    // "Add New Channel" appends the default entry and selects it; "Remove" takes it away.
    w.form.Button7->click();
    EXPECT_EQ(w.unit.setupEntries().last(), u"Channel | 100.25"_s);
    EXPECT_EQ(w.form.NameEdit->text(), u"Channel"_s);
    w.form.Button4->click();
    EXPECT_EQ(w.unit.setupEntries().size(), 3);
    w.form.Button5->click(); // Clear List
    EXPECT_TRUE(w.unit.setupEntries().isEmpty());
}

TEST(ChannelSetupDialog, ScanRangeAndNumbers) {
    SetupWindow w;
    const QString rangeMessage = u"Make sure the values you entered are between 48 and 999 and "
                                 "that the first one is smaller than the second one."_s;
    const struct {
        const char *first, *last, *message;
    } cases[] = {
        {"48", "48", "range"}, // the first must be smaller
        {"47", "100", "range"},
        {"100", "1000", "range"},
        {"4x", "100", "'4x' is not a valid integer value"},
    };
    for (const auto &c : cases) {
        w.form.Edit1->setText(QString::fromLatin1(c.first));
        w.form.Edit2->setText(QString::fromLatin1(c.last));
        w.form.Button6Click();
        const QString expected = QString::fromLatin1(c.message) == u"range"_s
                                     ? rangeMessage
                                     : QString::fromLatin1(c.message);
        EXPECT_EQ(w.dialogs.messageTexts().last(), expected) << c.first << ".." << c.last;
        EXPECT_FALSE(w.unit.scanning());
    }
    // A hot key that is not a number stops "Save Settings" with the conversion error.
    w.form.NameEdit->setText(u"One"_s);
    w.form.Edit3->setText(u"seven"_s);
    w.form.Button12Click();
    EXPECT_EQ(w.dialogs.messageTexts().last(), u"'seven' is not a valid integer value"_s);
    EXPECT_FALSE(QFile::exists(w.host.channelTablePath()));
    // The frequency edit moves the manual tuning bar to its whole MHz while the tabs are on.
    w.form.PageControl1->setEnabled(true);
    w.form.FrequencyEdit->setText(u"543.25"_s);
    EXPECT_EQ(w.form.TrackBar1->value(), 543);
}
