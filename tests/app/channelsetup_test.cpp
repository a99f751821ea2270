/*
 * Operates the channel setup form on a real ChannelUnit and checks the unit's entries, records and
 * saved file as well as the widgets. SetupWindow joins the two through the form's hooks and starts
 * with three entries, while QuietHost replaces the hardware and keeps the registry in memory and
 * the channel table in a temporary folder. Messages and questions go to a scripted dialog service,
 * which records them and lets a test answer later. Steps within a test build on each other, so
 * their order matters.
 */
#include "support/scripteddialogservice.h"

#include "app/channelsetup.h"
#include "capture/channelunit.h"
#include "platform/registry.h"
#include "tools/languagepack.h"

#include <QCheckBox>
#include <QLabel>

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
    // Saving writes to this path and the tests load it back; the temporary folder is removed along
    // with the host.
    QString channelTablePath() const override { return dir.filePath(u"channels.xml"_s); }
    void setLastChannel(int) override {}
    int lastChannel() const override { return 0; }

    std::unique_ptr<RegistryStore> store = RegistryStore::openInMemory();
    QTemporaryDir dir;
};

// Member order matters: the unit takes the host when it is constructed, and the form, declared
// last, is destroyed before the unit and dialogs its hooks point to.
struct SetupWindow {
    SetupWindow() {
        TForm9::Hooks hooks;
        hooks.channels = &unit;
        hooks.dialogs = &dialogs;
        form.setHooks(hooks);
        // An entry is one string, the name and the frequency joined by " | "; the form splits it
        // into its two edits.
        unit.setSetupEntries({u"One | 175.25"_s, u"Two | 224.25"_s, u"Three | 471.25"_s});
    }
    // Sends just a press and a release, with no movement between, so the form must work out the
    // move from those two positions. The events go to the viewport because that is the widget that
    // receives a list's mouse input and whose coordinates visualItemRect uses.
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
    // The selection was set on the unit, which produces no mouse click, so the handler is called
    // directly.
    w.form.ListBox1Click();
    EXPECT_EQ(w.form.NameEdit->text(), u"Two"_s);
    EXPECT_EQ(w.form.FrequencyEdit->text(), u"224.25"_s);
    EXPECT_EQ(w.form.Button1->text(), u"Change"_s);
    EXPECT_TRUE(w.form.Button4->isEnabled());
    w.form.NameEdit->setText(u"Deux"_s);
    w.form.Button1->click();
    EXPECT_EQ(w.unit.setupEntries().at(1), u"Deux | 224.25"_s);
    // After the change the form is back in its adding state, with nothing selected to change or
    // remove.
    EXPECT_EQ(w.form.Button1->text(), u"Add"_s);
    EXPECT_FALSE(w.form.Button1->isEnabled());
    EXPECT_FALSE(w.form.Button4->isEnabled());

    // An empty edit is refused with the message.
    w.form.NameEdit->setText(u"Four"_s);
    // Just the name is filled in at this point. Calling the handler directly reaches its check
    // whether or not the button is enabled.
    w.form.Button1Click();
    EXPECT_EQ(w.dialogs.messageTexts().value(0), u"Please fill both editboxes."_s);
    EXPECT_EQ(w.unit.setupEntries().size(), 3);

    // Dragging onto itself changes nothing; onto another entry moves it there.
    w.drag(0, 0);
    EXPECT_EQ(w.unit.setupEntries().first(), u"One | 175.25"_s);
    // One leaves row 0, Deux and Three each move up, and One lands on row 2. The selection follows
    // the moved entry.
    w.drag(0, 2);
    EXPECT_EQ(w.unit.setupEntries(),
              (QStringList{u"Deux | 224.25"_s, u"Three | 471.25"_s, u"One | 175.25"_s}));
    EXPECT_EQ(w.unit.setupSelection(), 2);

    // "Add New Channel" appends the default entry and selects it; "Remove" takes it away.
    w.form.Button7->click();
    EXPECT_EQ(w.unit.setupEntries().last(), u"Channel | 100.25"_s);
    EXPECT_EQ(w.form.NameEdit->text(), u"Channel"_s);
    // Remove acts on the selection, which is the entry just added, so the three earlier entries
    // stay.
    w.form.Button4->click();
    EXPECT_EQ(w.unit.setupEntries().size(), 3);
    w.form.Button5->click(); // Clear List
    EXPECT_TRUE(w.unit.setupEntries().isEmpty());
}

TEST(ChannelSetupDialog, ScanRangeAndNumbers) {
    SetupWindow w;
    const QString rangeMessage = u"Make sure the values you entered are between 48 and 999 and "
                                 "that the first one is smaller than the second one."_s;
    // The limits are inclusive but the order is strict: 48 to 48 lies within them and fails for
    // being equal, while 47 and 1000 each miss a limit by one. The word "range" stands for the
    // long message; other text is compared as it is.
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
        // Messages pile up over the loop, so the newest one is checked.
        EXPECT_EQ(w.dialogs.messageTexts().last(), expected) << c.first << ".." << c.last;
        EXPECT_FALSE(w.unit.scanning());
    }
    // A hot key that is not a number stops "Save Settings" with the conversion error.
    w.form.NameEdit->setText(u"One"_s);
    w.form.Edit3->setText(u"seven"_s);
    w.form.Button12Click();
    EXPECT_EQ(w.dialogs.messageTexts().last(), u"'seven' is not a valid integer value"_s);
    // Nothing has been saved earlier in this test, so a missing file proves that the save stopped
    // before writing.
    EXPECT_FALSE(QFile::exists(w.host.channelTablePath()));
    // The frequency edit moves the manual tuning bar to its whole MHz while the tabs are on.
    w.form.PageControl1->setEnabled(true);
    w.form.FrequencyEdit->setText(u"543.25"_s);
    EXPECT_EQ(w.form.TrackBar1->value(), 543);
}

TEST(ChannelSetupDialog, CaptionsComeFromTheLanguageTexts) {
    SetupWindow w;
    // Returns a function instead of the text, because the same table is read again after the
    // captions have changed.
    const auto label = [&w](const char *name) {
        return [&w, name] { return w.form.findChild<QLabel *>(QString::fromLatin1(name))->text(); };
    };
    const auto text = [](QAbstractButton *button) { return [button] { return button->text(); }; };
    const struct {
        const char *key;
        std::function<QString()> shown;
        // Null means that the English caption equals its key. Two differ: "Range" is shown with a
        // colon and a space, "Frequency sufix" with a colon.
        const char *english; // as shown in English
    } captions[] = {
        {"ZUV Player Channel Setup", [&w] { return w.form.windowTitle(); }, nullptr},
        {"Channel Name", label("NameLabel"), nullptr},
        {"Frequency", label("FrequencyLabel"), nullptr},
        {"Add", text(w.form.Button1), nullptr},
        {"Remove", text(w.form.Button4), nullptr},
        {"Auto Scan", [&w] { return w.form.PageControl1->tabText(0); }, nullptr},
        {"Range", label("RangeLabel"), "Range: "},
        {"to", label("ToLabel"), nullptr},
        {"Frequency sufix", label("SufixLabel"), "Frequency sufix:"},
        {"Scan", text(w.form.Button6), nullptr},
        {"More accurate results", text(w.form.CheckBox2), nullptr},
        {"Manual Scan", label("ManualLabel"), nullptr},
        {"Fine Tuning", label("FineLabel"), nullptr},
        {"Channel Settings", [&w] { return w.form.PageControl1->tabText(1); }, nullptr},
        {"Video Settings", text(w.form.Button10), nullptr},
        {"Save Settings", text(w.form.Button12), nullptr},
        {"Save To All", text(w.form.Button11), nullptr},
        {"Volume", label("VolumeLabel"), nullptr},
        {"Brightness", label("BrightnessLabel"), nullptr},
        {"Contrast", label("ContrastLabel"), nullptr},
        {"Hue", label("HueLabel"), nullptr},
        {"Saturation", label("SaturationLabel"), nullptr},
    };
    LanguageTexts texts;
    TForm9::Hooks hooks;
    hooks.channels = &w.unit;
    hooks.dialogs = &w.dialogs;
    hooks.texts = &texts;
    // Replaces the hooks from SetupWindow, which carry no texts. This has to happen before show(),
    // where the captions are fetched.
    w.form.setHooks(hooks);

    w.form.show();
    for (const auto &c : captions) {
        const QString key = QString::fromLatin1(c.key);
        EXPECT_TRUE(texts.lists(LanguageDialog::ChannelSetup, key)) << c.key;
        EXPECT_EQ(c.shown(), c.english ? QString::fromLatin1(c.english) : key) << c.key;
    }

    // Another language reaches every caption at the next showing; "Range" keeps its ": ".
    w.form.hide();
    // The texts change while the form is hidden, so the next show() has to fetch them again.
    for (const auto &c : captions) {
        const QString key = QString::fromLatin1(c.key);
        texts.setText(LanguageDialog::ChannelSetup, key, u"X "_s + key);
    }
    w.form.show();
    for (const auto &c : captions) {
        const QString key = QString::fromLatin1(c.key);
        // The form itself adds the ": " after "Range", so "X Range" becomes "X Range: ". The colon
        // of "Frequency sufix:" belongs to the English text and is gone once that text is
        // replaced.
        EXPECT_EQ(c.shown(), key == u"Range"_s ? u"X Range: "_s : u"X "_s + key) << c.key;
    }

    // An empty "More accurate results" leaves the box's caption as it was.
    w.form.hide();
    texts.setText(LanguageDialog::ChannelSetup, u"More accurate results"_s, QString());
    w.form.show();
    // The caption kept is the one from the previous showing, with its X, not the English one.
    EXPECT_EQ(w.form.CheckBox2->text(), u"X More accurate results"_s);
}

TEST(ChannelSetupDialog, SaveToAllAsksWithoutWaitingAndSavesOnYes) {
    SetupWindow w;
    ChannelRecord one;
    one.channel_hotkey = 1;
    ChannelRecord two;
    two.channel_hotkey = 2;
    // These two saves create the records and also write the file, which is why it can be loaded
    // below before any Yes.
    ASSERT_TRUE(w.unit.saveSettings(u"One"_s, one));
    ASSERT_TRUE(w.unit.saveSettings(u"Two"_s, two));
    // A slider clamps values to its range, so it is widened first to let 1200 and 3400 through
    // unchanged.
    w.form.TrackBar3->setRange(0, 10000);
    w.form.TrackBar3->setValue(1200);
    const auto brightness = [&w] {
        QList<int> values;
        for (const ChannelRecord &record : w.unit.table().records())
            values << record.channel_brightness;
        return values;
    };
    const QList<int> before = brightness();
    // A separate table loaded from disk, so the checks cover the file and not just the unit's
    // memory.
    ChannelTable saved;
    QString error;

    // The question opens and the click returns; nothing is stored until it is answered.
    w.form.Button11->click();
    EXPECT_EQ(w.dialogs.openQuestionTexts(), QStringList{u"Are you sure?"_s});
    EXPECT_EQ(brightness(), before);
    ASSERT_TRUE(w.dialogs.answerQuestion(false));
    EXPECT_EQ(brightness(), before);
    ASSERT_TRUE(saved.load(w.host.channelTablePath(), &error)) << error.toStdString();
    // After No, the file still holds the first record's old brightness, not the 1200 on the
    // slider.
    EXPECT_EQ(saved.records().at(0).channel_brightness, before.at(0));

    // Yes stores what the dialog shows by then in every record, hot keys kept, and saves.
    w.form.Button11->click();
    // Moved while the question is open: finding 3400 afterwards, not 1200, shows that the values
    // are read when the answer arrives.
    w.form.TrackBar3->setValue(3400);
    ASSERT_TRUE(w.dialogs.answerQuestion(true));
    // Builds a list with one 3400 for each record, so a single record left out would fail the
    // comparison.
    EXPECT_EQ(brightness(), QList<int>(w.unit.table().records().size(), 3400));
    ASSERT_TRUE(saved.load(w.host.channelTablePath(), &error)) << error.toStdString();
    EXPECT_EQ(saved.records(), w.unit.table().records());
    for (const ChannelRecord &record : saved.records()) {
        if (record.channel_name == u"Two"_s) {
            // The hot key belongs to its channel: had it been copied from the dialog like the
            // brightness, Two would have lost its 2.
            EXPECT_EQ(record.channel_hotkey, 2);
        }
    }
}
