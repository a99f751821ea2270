// The Broadcasting Options dialog and its presets file.
#include "app/broadcastoptions.h"
#include "app/relaybox.h"
#include "broadcast/broadcastpresets.h"
#include "core/settings.h"
#include "platform/dataprotection.h"
#include "support/scripteddialogservice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace zuv;

namespace {

// One protection key for the whole run, as one user's configuration holds it.
QString keyFolder() {
    static QTemporaryDir folder;
    return folder.path();
}

struct OptionsDialog {
    explicit OptionsDialog(const QString &presetsPath = {}) : protector(keyFolder()) {
        if (!presetsPath.isEmpty())
            presets.open(presetsPath, &openError);
        TForm8::Hooks hooks;
        hooks.settings = &settings;
        hooks.dialogs = &dialogs;
        hooks.presets = &presets;
        hooks.nameDialog = &nameDialog;
        hooks.captureEngaged = [this] { return engaged; };
        hooks.showVideoSettings = [this] { ++pagesShown; };
        form.setHooks(std::move(hooks));
        form.show();
    }
    void name(const QString &text) {
        ASSERT_TRUE(nameDialog.isVisible());
        nameDialog.Edit1->setText(text);
        nameDialog.Button1->click();
    }
    QStringList listed() const {
        QStringList names;
        for (int i = 0; i < form.ListBox1->count(); ++i)
            names << form.ListBox1->item(i)->text();
        return names;
    }

    DataProtector protector;
    Settings settings;
    ScriptedDialogService dialogs;
    BroadcastPresets presets{&protector};
    QString openError;
    TForm21 nameDialog;
    TForm8 form;
    bool engaged = false;
    int pagesShown = 0;
};

TEST(BroadcastOptions, OkChecksTheEdgesInOrderAndStoresNothingOnARefusal) {
    const QString fps = QStringLiteral("Please select a FPS number between 1 and 30");
    const QString port = QStringLiteral("Incorrect port selected");
    const QString users = QStringLiteral("Please select a maximum user number between 0 and 32");
    const struct {
        const char *fps, *port, *users;
        QString refusal; // empty: accepted
    } cases[] = {
        {"0", "2032", "32", fps},
        {"31", "2032", "32", fps},
        {"1", "0", "32", port},
        {"30", "10001", "32", port},
        {"30", "10000", "-1", users},
        {"30", "10000", "33", users},
        {"30", "10000", "0", {}},
        {"1", "1", "32", {}},
        // Not a number: the conversion error, before any later check.
        {"2x", "0", "33", QStringLiteral("'2x' is not a valid integer value")},
        {"25", "port", "33", QStringLiteral("'port' is not a valid integer value")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.fps) + "/" + c.port + "/" + c.users);
        OptionsDialog d;
        d.form.Edit4->setText(QString::fromLatin1(c.fps));
        d.form.Edit6->setText(QString::fromLatin1(c.port));
        d.form.Edit5->setText(QString::fromLatin1(c.users));
        d.form.Edit7->setText(QStringLiteral("secret"));
        d.form.OkButton->click();
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(d.dialogs.messageTexts().isEmpty());
            EXPECT_FALSE(d.form.isVisible());
            EXPECT_EQ(d.settings.broadcastFps, QString::fromLatin1(c.fps).toInt());
            EXPECT_EQ(d.settings.broadcastPort, QString::fromLatin1(c.port));
            EXPECT_EQ(d.settings.maxUsers, QString::fromLatin1(c.users));
            EXPECT_EQ(d.settings.remotePassword, QStringLiteral("secret"));
        } else {
            EXPECT_EQ(d.dialogs.messageTexts(), QStringList{c.refusal});
            EXPECT_TRUE(d.form.isVisible());
            EXPECT_EQ(d.settings.broadcastFps, 25);
            EXPECT_EQ(d.settings.remotePassword, QString());
        }
    }
}

TEST(BroadcastOptions, InputSizeDecidesBetweenPreviewAndDeinterlace) {
    OptionsDialog d;
    ASSERT_EQ(d.form.ComboBox1->currentText(), QStringLiteral("384x288"));
    EXPECT_TRUE(d.form.CheckBox5->isChecked());
    EXPECT_FALSE(d.form.CheckBox4->isEnabled());

    d.form.ComboBox1->setCurrentText(QStringLiteral("480x360"));
    EXPECT_FALSE(d.form.CheckBox5->isChecked());
    EXPECT_FALSE(d.form.CheckBox5->isEnabled());
    EXPECT_TRUE(d.form.CheckBox4->isEnabled());
    d.form.CheckBox4->setChecked(true);

    d.form.ComboBox1->setCurrentText(QStringLiteral("384x288"));
    EXPECT_FALSE(d.form.CheckBox4->isChecked());
    EXPECT_FALSE(d.form.CheckBox4->isEnabled());
    EXPECT_TRUE(d.form.CheckBox5->isEnabled());

    // OK stores the sizes by the list entry, and the deny box inverted.
    d.form.ComboBox1->setCurrentText(QStringLiteral("640x480"));
    d.form.ComboBox2->setCurrentText(QStringLiteral("160x120"));
    d.form.CheckBox2->setChecked(false);
    d.form.OkButton->click();
    EXPECT_EQ(d.settings.broadcastInputWidth, 640);
    EXPECT_EQ(d.settings.broadcastInputHeight, 480);
    EXPECT_EQ(d.settings.broadcastOutputWidth, 160);
    EXPECT_EQ(d.settings.broadcastOutputHeight, 120);
    EXPECT_FALSE(d.settings.broadcastPreview);
    EXPECT_TRUE(d.settings.remoteChannelChange);
}

TEST(BroadcastOptions, TotalFollowsTheBitratesAndCancelPutsTheSettingsBack) {
    OptionsDialog d;
    EXPECT_EQ(d.form.Edit3->text(), QStringLiteral("800"));
    d.form.Edit1->setText(QStringLiteral("1000"));
    EXPECT_EQ(d.form.Edit3->text(), QStringLiteral("1150"));
    d.form.Edit2->setText(QStringLiteral("x"));
    EXPECT_EQ(d.form.Edit3->text(), QString());

    d.form.CancelButton->click();
    EXPECT_FALSE(d.form.isVisible());
    EXPECT_EQ(d.form.Edit1->text(), QStringLiteral("650"));
    EXPECT_EQ(d.form.Edit3->text(), QStringLiteral("800"));
    EXPECT_EQ(d.settings.broadcastVideoKbps, 650);

    // A stored width the list does not hold leaves the choice as it was.
    d.settings.broadcastInputWidth = 500;
    d.form.show();
    EXPECT_EQ(d.form.ComboBox1->currentText(), QStringLiteral("384x288"));
}

TEST(BroadcastOptions, DevicePagesNeedARunningCaptureMode) {
    OptionsDialog d;
    d.form.VideoSettingsButton->click();
    EXPECT_EQ(d.dialogs.messageTexts(),
              QStringList{QStringLiteral("Please engage broadcast mode first")});
    EXPECT_EQ(d.pagesShown, 0);
    d.engaged = true;
    d.form.VideoSettingsButton->click();
    EXPECT_EQ(d.pagesShown, 1);
}

TEST(BroadcastOptions, BrowseAsksForAnAsfNameToSaveUnder) {
    OptionsDialog d;
    d.dialogs.queueFileAnswer(QStringLiteral("/tmp/show.asf"));
    d.form.BrowseButton->click();
    ASSERT_EQ(d.dialogs.fileDialogs().size(), 1);
    const FileDialogOptions &asked = d.dialogs.fileDialogs().first().options;
    EXPECT_EQ(asked.filter, QStringLiteral("Asf Files (*.asf)|*.asf"));
    EXPECT_EQ(asked.fileName, QStringLiteral("broadcast.asf"));
    EXPECT_TRUE(asked.forSaving);
    EXPECT_EQ(d.form.Edit8->text(), QStringLiteral("/tmp/show.asf"));
}

// New, Save, Load, Rename and Remove through the dialog, each checked against what the file holds
// when it is read again.
TEST(BroadcastPresets, RoundTripThroughTheFile) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("bcast_presets.apr"));
    {
        OptionsDialog d(path);
        d.form.Edit7->setText(QStringLiteral("rcc-secret"));
        d.form.CheckBox2->setChecked(true); // deny: stored as "not allowed"
        d.form.NewButton->click();
        d.name(QStringLiteral("evening"));
        d.form.ComboBox1->setCurrentText(QStringLiteral("640x480"));
        d.form.CheckBox4->setChecked(true);
        d.form.Edit1->setText(QStringLiteral("300"));
        d.form.NewButton->click();
        d.name(QString()); // any name, the empty one too
        EXPECT_EQ(d.listed(), (QStringList{QStringLiteral("evening"), QString()}));
        EXPECT_TRUE(d.dialogs.messageTexts().isEmpty())
            << d.dialogs.messageTexts().join(u'|').toStdString();
    }
    const QByteArray written = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    EXPECT_TRUE(written.contains("<DATAPACKET Version=\"2.0\">"));
    EXPECT_TRUE(written.contains("attrname=\"bcast_denychanchange\" fieldtype=\"boolean\""));
    EXPECT_TRUE(written.contains("bcast_denychanchange=\"FALSE\""));
    EXPECT_FALSE(written.contains("rcc-secret")) << "the password is protected at rest";

    OptionsDialog d(path);
    ASSERT_EQ(d.listed(), (QStringList{QStringLiteral("evening"), QString()}));
    d.form.ListBox1->setCurrentRow(1);
    d.form.LoadButton->click();
    EXPECT_EQ(d.form.ComboBox1->currentText(), QStringLiteral("640x480"));
    EXPECT_TRUE(d.form.CheckBox4->isChecked());
    EXPECT_EQ(d.form.Edit1->text(), QStringLiteral("300"));
    EXPECT_EQ(d.form.Edit7->text(), QStringLiteral("rcc-secret"));
    EXPECT_EQ(d.settings.broadcastVideoKbps, 650) << "loading stores nothing before OK";

    // Save into the first, rename the second, remove the first.
    d.form.Edit4->setText(QStringLiteral("12"));
    d.form.ListBox1->setCurrentRow(0);
    d.form.SaveButton->click();
    d.form.ListBox1->setCurrentRow(1);
    d.form.RenameButton->click();
    d.name(QStringLiteral("late"));
    d.form.ListBox1->setCurrentRow(0);
    d.form.RemoveButton->click();
    auto *box = d.form.findChild<QMessageBox *>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Are you sure?"));
    box->button(QMessageBox::Yes)->click();
    EXPECT_EQ(d.listed(), QStringList{QStringLiteral("late")});
    // The rename and removal reach the file at the end of the run.
    QString error;
    ASSERT_TRUE(d.presets.close(&error)) << error.toStdString();

    BroadcastPresets again(&d.protector);
    ASSERT_TRUE(again.open(path, &error)) << error.toStdString();
    ASSERT_EQ(again.records().size(), 1);
    const BroadcastPreset &late = again.records().first();
    EXPECT_EQ(late.name, QStringLiteral("late"));
    EXPECT_EQ(late.inputRes, 5);
    EXPECT_TRUE(late.useDeinterlace);
    EXPECT_EQ(late.password, QStringLiteral("rcc-secret"));
    EXPECT_EQ(late.fps, QStringLiteral("25"));
    EXPECT_FALSE(late.remoteChangeAllowed);
}

TEST(BroadcastPresets, AFileThatCannotBeReadIsReportedAndKept) {
    QTemporaryDir folder;
    const struct {
        const char *name;
        QByteArray bytes;
    } files[] = {
        {"binary packet", QByteArray::fromHex("9619e0bd010000001800000011000000")},
        {"broken xml", "<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><ROWDATA><ROW"},
    };
    for (const auto &file : files) {
        SCOPED_TRACE(file.name);
        const QString path = folder.filePath(QString::fromLatin1(file.name));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(file.bytes);
        out.close();

        OptionsDialog d(path);
        EXPECT_FALSE(d.openError.isEmpty());
        d.form.NewButton->click();
        d.name(QStringLiteral("x"));
        d.form.SaveButton->click();
        EXPECT_EQ(d.dialogs.messageTexts().size(), 2);
        QString error;
        EXPECT_TRUE(d.presets.close(&error));
        QFile in(path);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        EXPECT_EQ(in.readAll(), file.bytes);
    }
}

// Older files hold the password in clear; it is still read.
TEST(BroadcastPresets, ClearPasswordOfOlderFilesIsAccepted) {
    QTemporaryDir folder;
    DataProtector protector(folder.path());
    BroadcastPresets presets(&protector);
    QString error;
    const auto records = presets.fromDataPacket(
        "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS/>"
        "<PARAMS/></METADATA><ROWDATA><ROW RowState=\"4\" bcast_preset=\"old\" bcast_psw=\"plain\" "
        "bcast_preview=\"TRUE\" bcast_codec=\"2\"/></ROWDATA></DATAPACKET>",
        &error);
    ASSERT_TRUE(records) << error.toStdString();
    ASSERT_EQ(records->size(), 1);
    EXPECT_EQ(records->first().password, QStringLiteral("plain"));
    EXPECT_EQ(records->first().codec, 2);
    EXPECT_TRUE(records->first().preview);
}

} // namespace

// The relay's part of the dialog: its checks come after the broadcast's, a target is checked
// only while the relay is on, and a preset keeps it with its key protected.
TEST(BroadcastOptions, RelayIsCheckedStoredAndKeptInPresets) {
    const struct {
        bool enabled;
        const char *target;
        const char *video;
        QString refusal;
    } cases[] = {
        {true, "rtmp://127.0.0.1/live", "2500", {}},
        {false, "not an address", "2500", {}},
        {true, "not an address", "2500",
         QStringLiteral("Relay: the relay target must be an rtmp://, rtmps:// or srt:// address "
                        "or an absolute folder")},
        {true, "srt://h:9000", "99",
         QStringLiteral("The relay's video bitrate must be between 100 and 50000 kbit/s")},
        {false, "", "fast", QStringLiteral("'fast' is not a valid integer value")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.target);
        OptionsDialog d;
        d.form.Relay->Enabled->setChecked(c.enabled);
        d.form.Relay->Target->setText(QString::fromLatin1(c.target));
        d.form.Relay->Key->setText(QStringLiteral("k"));
        d.form.Relay->VideoKbps->setText(QString::fromLatin1(c.video));
        d.form.OkButton->click();
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(d.dialogs.messageTexts().isEmpty())
                << d.dialogs.messageTexts().join(u'|').toStdString();
            EXPECT_EQ(d.settings.relay.enabled, c.enabled);
            EXPECT_EQ(d.settings.relay.target, QString::fromLatin1(c.target));
            EXPECT_EQ(d.settings.relay.videoBitrate, 2500000);
        } else {
            EXPECT_EQ(d.dialogs.messageTexts(), QStringList{c.refusal});
            EXPECT_EQ(d.settings.relay, RelaySettings{});
        }
    }

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("bcast_presets.apr"));
    {
        OptionsDialog d(path);
        d.form.Relay->Enabled->setChecked(true);
        d.form.Relay->Target->setText(QStringLiteral("srt://10.0.0.1:9000"));
        d.form.Relay->Key->setText(QStringLiteral("relay-secret"));
        d.form.Relay->AudioKbps->setText(QStringLiteral("96"));
        d.form.NewButton->click();
        d.name(QStringLiteral("relayed"));
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    EXPECT_TRUE(written.contains("relay_target=\"srt://10.0.0.1:9000\""));
    EXPECT_FALSE(written.contains("relay-secret"));
    OptionsDialog d(path);
    d.form.ListBox1->setCurrentRow(0);
    d.form.LoadButton->click();
    EXPECT_TRUE(d.form.Relay->Enabled->isChecked());
    EXPECT_EQ(d.form.Relay->Key->text(), QStringLiteral("relay-secret"));
    EXPECT_EQ(d.form.Relay->AudioKbps->text(), QStringLiteral("96"));
}
