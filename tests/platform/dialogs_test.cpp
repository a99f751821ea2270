#include "platform/qtdialogservice.h"
#include "platform/qtsettings.h"
#include "support/scripteddialogservice.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace zuv;

namespace {

// Runs the handler on the modal widget of type T as soon as it is shown; the handler must
// close it.
template <typename T> void whenModal(std::function<void(T *)> handler) {
    auto *poller = new QTimer;
    poller->setInterval(5);
    QObject::connect(poller, &QTimer::timeout, [poller, handler] {
        auto *widget = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!widget || !widget->isVisible())
            return;
        poller->stop();
        poller->deleteLater();
        handler(widget);
    });
    poller->start();
}

class DialogTest : public ::testing::Test {};

TEST(NameFiltersFromVcl, ConvertsEachDescriptionAndMaskPair) {
    struct Case {
        const char *filter;
        QStringList expected;
    };
    const Case cases[] = {
        {"Desc (*.ext)|*.ext", {QStringLiteral("Desc (*.ext)")}},
        {"Media Files|*.avi;*.mpg;*.MPEG|All Files (*.*)|*.*",
         {QStringLiteral("Media Files (*.avi *.mpg *.MPEG)"), QStringLiteral("All Files (*)")}},
        // The description's own copy of the masks gives way to the real masks.
        {"Media (*.avi;*.mpg)|*.avi;*.mpg", {QStringLiteral("Media (*.avi *.mpg)")}},
        {"Old (*.txt)|*.log", {QStringLiteral("Old (*.log)")}},
        // Parentheses that are not masks stay part of the description.
        {"Playlist (ZUV)|*.apl", {QStringLiteral("Playlist (ZUV) (*.apl)")}},
        {" Text | *.txt ; *.log ;; *.txt", {QStringLiteral("Text (*.txt *.log)")}},
        {"|*.srt", {QStringLiteral("*.srt")}},
        {"Everything", {QStringLiteral("Everything (*)")}},
        {"Subtitles|*.srt|Everything",
         {QStringLiteral("Subtitles (*.srt)"), QStringLiteral("Everything (*)")}},
        {"", {}},
        {"   ", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(nameFiltersFromVcl(QString::fromUtf8(c.filter)), c.expected);
    }
}

TEST_F(DialogTest, MessageBoxesShowTextIconCaptionAndButtons) {
    struct Case {
        DialogService::Icon icon;
        QString caption;
        bool question;
        QMessageBox::StandardButton press;
        QMessageBox::Icon expectedIcon;
        QString expectedTitle;
    };
    const Case cases[] = {
        {DialogService::Icon::Error,
         {},
         false,
         QMessageBox::Ok,
         QMessageBox::Critical,
         QStringLiteral("ZUV Player")},
        {DialogService::Icon::None, QStringLiteral("Notice"), false, QMessageBox::Ok,
         QMessageBox::NoIcon, QStringLiteral("Notice")},
        {DialogService::Icon::Question, QStringLiteral("Confirm"), true, QMessageBox::Yes,
         QMessageBox::Question, QStringLiteral("Confirm")},
        {DialogService::Icon::Warning,
         {},
         true,
         QMessageBox::No,
         QMessageBox::Warning,
         QStringLiteral("ZUV Player")},
        {DialogService::Icon::Information,
         {},
         true,
         QMessageBox::Yes,
         QMessageBox::Information,
         QStringLiteral("ZUV Player")},
    };
    QWidget owner;
    QtDialogService dialogs;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expectedTitle.toStdString() + (c.question ? " question" : " message"));
        const QString text = QStringLiteral("Line one\nLine two");
        bool seen = false;
        whenModal<QMessageBox>([&](QMessageBox *box) {
            seen = true;
            EXPECT_EQ(box->text(), text);
            EXPECT_EQ(box->icon(), c.expectedIcon);
            EXPECT_EQ(box->windowTitle(), c.expectedTitle);
            EXPECT_EQ(box->parentWidget(), c.question ? nullptr : &owner);
            EXPECT_EQ(box->standardButtons(), c.question
                                                  ? QMessageBox::Yes | QMessageBox::No
                                                  : QMessageBox::StandardButtons(QMessageBox::Ok));
            box->button(c.press)->click();
        });
        if (c.question) {
            EXPECT_EQ(dialogs.askYesNo(text, c.icon, nullptr, c.caption),
                      c.press == QMessageBox::Yes);
        } else {
            dialogs.showMessage(text, c.icon, &owner, c.caption);
        }
        EXPECT_TRUE(seen);
    }
}

TEST_F(DialogTest, AnOpenQuestionReturnsAtOnceAndAnswersWhenClosed) {
    struct Case {
        const char *what;
        std::function<void(QMessageBox *)> close;
        bool yes;
    };
    const Case cases[] = {
        {"Yes", [](QMessageBox *box) { box->button(QMessageBox::Yes)->click(); }, true},
        {"No", [](QMessageBox *box) { box->button(QMessageBox::No)->click(); }, false},
        {"closed by its window", [](QMessageBox *box) { box->close(); }, false},
    };
    QWidget owner;
    QtDialogService dialogs;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<bool> answer;
        dialogs.openQuestion(
            QStringLiteral("Are you sure?"), [&answer](bool yes) { answer = yes; },
            DialogService::Icon::Question, &owner);
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(answer.has_value());
        EXPECT_EQ(box->text(), QStringLiteral("Are you sure?"));
        EXPECT_EQ(box->icon(), QMessageBox::Question);
        EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
        c.close(box);
        EXPECT_EQ(answer, std::optional<bool>(c.yes));
    }
}

TEST_F(DialogTest, FileDialogsTakeFolderNameFilterAndDefaultExtension) {
    QTemporaryDir start;
    QTemporaryDir other;
    ASSERT_TRUE(start.isValid() && other.isValid());
    const QString filter = QStringLiteral("ZUV Playlist (*.apl)|*.apl|All files (*.*)|*.*");

    struct Case {
        int filterIndex;
        QString fileName;
        QString expectedFilter;
        QString expectedFolder;
    };
    const Case cases[] = {
        {2, QStringLiteral("list"), QStringLiteral("All files (*)"), start.path()},
        {1, {}, QStringLiteral("ZUV Playlist (*.apl)"), start.path()},
        {0, {}, QStringLiteral("ZUV Playlist (*.apl)"), start.path()},
        {9, {}, QStringLiteral("ZUV Playlist (*.apl)"), start.path()},
        // A file name with its own folder wins over the initial folder.
        {1, other.filePath(QStringLiteral("night")), QStringLiteral("ZUV Playlist (*.apl)"),
         other.path()},
    };
    QtDialogService dialogs;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "filter index " << c.filterIndex << " file " << c.fileName.toStdString());
        FileDialogOptions options;
        options.title = QStringLiteral("Save Playlist");
        options.initialFolder = start.path();
        options.fileName = c.fileName;
        options.filter = filter;
        options.filterIndex = c.filterIndex;
        options.defaultExtension = QStringLiteral(".apl");

        const bool accept = !c.fileName.isEmpty();
        whenModal<QFileDialog>([&](QFileDialog *dialog) {
            EXPECT_EQ(dialog->windowTitle(), options.title);
            EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
            EXPECT_EQ(dialog->nameFilters(), (QStringList{QStringLiteral("ZUV Playlist (*.apl)"),
                                                          QStringLiteral("All files (*)")}));
            EXPECT_EQ(dialog->selectedNameFilter(), c.expectedFilter);
            EXPECT_EQ(QDir(dialog->directory()).canonicalPath(),
                      QDir(c.expectedFolder).canonicalPath());
            EXPECT_EQ(dialog->defaultSuffix(), u"apl");
            if (accept)
                static_cast<QDialog *>(dialog)->accept(); // QFileDialog hides it
            else
                dialog->reject();
        });
        const QString chosen = dialogs.getSaveFileName(nullptr, options);
        if (accept) {
            // The default extension completes a name typed without one.
            EXPECT_EQ(QFileInfo(chosen).fileName(),
                      QFileInfo(c.fileName).fileName() + QStringLiteral(".apl"));
            EXPECT_EQ(QFileInfo(chosen).dir().canonicalPath(),
                      QDir(c.expectedFolder).canonicalPath());
        } else {
            EXPECT_TRUE(chosen.isEmpty());
        }
    }
}

TEST_F(DialogTest, OpenDialogsReturnExistingFilesOrNothing) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QStringList names = {QStringLiteral("a.avi"), QStringLiteral("b.avi")};
    for (const QString &name : names) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    FileDialogOptions options;
    options.initialFolder = folder.path();
    options.filter = QStringLiteral("Video|*.avi");

    QtDialogService dialogs;
    whenModal<QFileDialog>([&](QFileDialog *dialog) {
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
        dialog->selectFile(QStringLiteral("\"a.avi\" \"b.avi\""));
        static_cast<QDialog *>(dialog)->accept();
    });
    QStringList chosen = dialogs.getOpenFileNames(nullptr, options);
    for (QString &path : chosen)
        path = QFileInfo(path).fileName();
    chosen.sort();
    EXPECT_EQ(chosen, names);

    whenModal<QFileDialog>([](QFileDialog *dialog) {
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
        // Untitled, it takes the program's title rather than the executable's name.
        EXPECT_EQ(dialog->windowTitle(), u"ZUV Player");
        dialog->reject();
    });
    EXPECT_TRUE(dialogs.getOpenFileName(nullptr, options).isEmpty());
}

TEST_F(DialogTest, ScriptedQuestionsAnswerFromTheQueueThenTheDefault) {
    ScriptedDialogService dialogs;
    dialogs.queueAnswer(true);
    dialogs.queueAnswer(false);
    dialogs.setDefaultAnswer(true);
    QWidget owner;

    EXPECT_TRUE(dialogs.askYesNo(QStringLiteral("one?")));
    EXPECT_FALSE(dialogs.askYesNo(QStringLiteral("two?"), DialogService::Icon::Warning, &owner));
    dialogs.showMessage(QStringLiteral("note"), DialogService::Icon::Error, nullptr,
                        QStringLiteral("Caption"));
    EXPECT_TRUE(dialogs.askYesNo(QStringLiteral("three?")));
    EXPECT_EQ(dialogs.pendingAnswers(), 0);

    using Kind = ScriptedDialogService::Kind;
    const QList<ScriptedDialogService::ShownMessage> &shown = dialogs.messages();
    ASSERT_EQ(shown.size(), 4);
    EXPECT_EQ(dialogs.messageTexts(),
              (QStringList{QStringLiteral("one?"), QStringLiteral("two?"), QStringLiteral("note"),
                           QStringLiteral("three?")}));
    EXPECT_EQ(shown[0].kind, Kind::Question);
    EXPECT_EQ(shown[0].icon, DialogService::Icon::Information);
    EXPECT_EQ(shown[0].caption, u"ZUV Player");
    EXPECT_FALSE(shown[0].hadOwner);
    EXPECT_EQ(shown[1].icon, DialogService::Icon::Warning);
    EXPECT_TRUE(shown[1].hadOwner);
    EXPECT_EQ(shown[2].kind, Kind::Message);
    EXPECT_EQ(shown[2].icon, DialogService::Icon::Error);
    EXPECT_EQ(shown[2].caption, u"Caption");
}

TEST_F(DialogTest, ScriptedFileDialogsAnswerInOrderAndCancelWhenUnscripted) {
    ScriptedDialogService dialogs;
    dialogs.queueFileAnswer(QStringLiteral("/media/a.avi"));
    dialogs.queueFileAnswer(QStringList{QStringLiteral("/media/b.avi"), QStringLiteral("/c.avi")});
    dialogs.queueFileAnswer(QStringList{QStringLiteral("/first.apl"), QStringLiteral("/x.apl")});
    dialogs.queueFileAnswer(QString());

    FileDialogOptions options;
    options.title = QStringLiteral("Open");
    options.filter = QStringLiteral("Video|*.avi");
    options.filterIndex = 2;
    options.defaultExtension = QStringLiteral("avi");

    EXPECT_EQ(dialogs.getOpenFileName(nullptr, options), u"/media/a.avi");
    EXPECT_EQ(dialogs.getOpenFileNames(nullptr, options),
              (QStringList{QStringLiteral("/media/b.avi"), QStringLiteral("/c.avi")}));
    EXPECT_EQ(dialogs.getSaveFileName(nullptr, options), u"/first.apl");
    EXPECT_TRUE(dialogs.getOpenFileNames(nullptr, options).isEmpty()); // scripted cancel
    EXPECT_TRUE(dialogs.getSaveFileName(nullptr, options).isEmpty());  // queue empty

    using Kind = ScriptedDialogService::Kind;
    const QList<ScriptedDialogService::ShownFileDialog> &shown = dialogs.fileDialogs();
    ASSERT_EQ(shown.size(), 5);
    const Kind kinds[] = {Kind::OpenFile, Kind::OpenFiles, Kind::SaveFile, Kind::OpenFiles,
                          Kind::SaveFile};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(shown[i].kind, kinds[i]);
        EXPECT_EQ(shown[i].options.title, options.title);
        EXPECT_EQ(shown[i].options.filter, options.filter);
        EXPECT_EQ(shown[i].options.filterIndex, 2);
        EXPECT_EQ(shown[i].options.defaultExtension, options.defaultExtension);
    }
}

} // namespace

// The file dialogs' history goes to our own folder, not the configuration root.
TEST(QtSettings, QtProjectFileIsKeptInOurFolder) {
    QTemporaryDir dir;
    keepQtSettingsIn(dir.path());
    QSettings qtProject(QSettings::UserScope, QStringLiteral("QtProject"));
    EXPECT_EQ(qtProject.fileName(), dir.filePath(QStringLiteral("QtProject.conf")));
}
