#include "platform/qtdialogservice.h"
#include "platform/qtsettings.h"
#include "support/app_fixture.h"
#include "support/scripteddialogservice.h"
#include "support/tickprobe.h"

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
using namespace Qt::StringLiterals;

namespace {

// The widgets of type T on screen, oldest first.
template <typename T> QList<T *> shown() {
    QList<T *> found;
    for (QWidget *widget : QApplication::allWidgets())
        if (auto *typed = qobject_cast<T *>(widget); typed && typed->isVisible())
            found.append(typed);
    return found;
}

QStringList shownBoxTexts() {
    QStringList texts;
    for (const QMessageBox *box : shown<QMessageBox>())
        texts.append(box->text());
    return texts;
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
        std::optional<bool> answer;
        if (c.question)
            dialogs.openQuestion(
                text, [&answer](bool yes) { answer = yes; }, c.icon, nullptr, c.caption);
        else
            dialogs.showMessage(text, c.icon, &owner, c.caption);
        // Both return at once, with the box open.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), text);
        EXPECT_EQ(box->icon(), c.expectedIcon);
        EXPECT_EQ(box->windowTitle(), c.expectedTitle);
        EXPECT_EQ(box->parentWidget(), c.question ? nullptr : &owner);
        EXPECT_EQ(box->standardButtons(), c.question
                                              ? QMessageBox::Yes | QMessageBox::No
                                              : QMessageBox::StandardButtons(QMessageBox::Ok));
        box->button(c.press)->click();
        EXPECT_TRUE(shown<QMessageBox>().isEmpty());
        EXPECT_EQ(answer,
                  c.question ? std::optional<bool>(c.press == QMessageBox::Yes) : std::nullopt);
    }
}

// Boxes asked for in a row show one at a time in the order asked, each once the one before has
// gone; boxes that the answer of one asks for wait behind those asked for earlier, and a waiting
// box closed by the code never shows.
TEST_F(DialogTest, BoxesShowOneAtATimeInTheOrderAsked) {
    QWidget owner;
    QtDialogService dialogs;
    QStringList events;
    dialogs.showMessage(QStringLiteral("first"), DialogService::Icon::Error, &owner);
    dialogs.openQuestion(QStringLiteral("second?"), [&](bool yes) {
        events << (yes ? QStringLiteral("yes") : QStringLiteral("no"));
        dialogs.showMessage(QStringLiteral("asked by the answer"));
    });
    dialogs.openMessage(QStringLiteral("third"), [&] { events << QStringLiteral("third closed"); });
    const int dropped = dialogs.openMessage(QStringLiteral("never shown"),
                                            [&] { events << QStringLiteral("dropped"); });
    dialogs.showMessage(QStringLiteral("fourth"));
    EXPECT_EQ(dialogs.waitingBoxes(), 4);
    dialogs.closeMessage(dropped);
    EXPECT_EQ(events, QStringList{QStringLiteral("dropped")});

    QStringList order;
    while (!shown<QMessageBox>().isEmpty()) {
        ASSERT_EQ(shownBoxTexts().size(), 1) << shownBoxTexts().join(u'|').toStdString();
        QMessageBox *box = shown<QMessageBox>().first();
        EXPECT_EQ(QApplication::activeModalWidget(), box);
        order << box->text();
        QAbstractButton *press = box->button(QMessageBox::Yes);
        (press ? press : box->button(QMessageBox::Ok))->click();
        ASSERT_LT(order.size(), 10);
    }
    EXPECT_EQ(order, (QStringList{QStringLiteral("first"), QStringLiteral("second?"),
                                  QStringLiteral("third"), QStringLiteral("fourth"),
                                  QStringLiteral("asked by the answer")}));
    EXPECT_EQ(events, (QStringList{QStringLiteral("dropped"), QStringLiteral("yes"),
                                   QStringLiteral("third closed")}));
    EXPECT_EQ(dialogs.waitingBoxes(), 0);

    // A box whose owner goes while it is open counts as closed and lets the next one show.
    auto *window = new QWidget;
    std::optional<bool> answer;
    dialogs.openQuestion(
        QStringLiteral("owned?"), [&answer](bool yes) { answer = yes; },
        DialogService::Icon::Question, window);
    dialogs.showMessage(QStringLiteral("after the owner"));
    delete window;
    EXPECT_EQ(answer, std::optional<bool>(false));
    EXPECT_EQ(shownBoxTexts(), QStringList{QStringLiteral("after the owner")});
    shown<QMessageBox>().first()->button(QMessageBox::Ok)->click();
}

// The event loop goes on while a box is open: the call returns at once and timers keep time.
TEST_F(DialogTest, TheUiThreadKeepsTickingWhileABoxIsOpen) {
    QtDialogService dialogs;
    test::TickProbe probe;
    dialogs.showMessage(QStringLiteral("Unable to open specified file..."),
                        DialogService::Icon::Error);
    ASSERT_EQ(shownBoxTexts(), QStringList{QStringLiteral("Unable to open specified file...")});
    const int before = probe.ticks();
    EXPECT_FALSE(test::waitFor([] { return false; }, 400));
    EXPECT_GE(probe.ticks() - before, 5);
    EXPECT_LT(probe.worstLateness_ms(), 100);
    EXPECT_EQ(shown<QMessageBox>().size(), 1); // still open
    shown<QMessageBox>().first()->button(QMessageBox::Ok)->click();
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

        options.forSaving = true;

        const bool accept = !c.fileName.isEmpty();
        std::optional<QString> chosen;
        dialogs.openFileName(nullptr, options, [&chosen](const QString &file) { chosen = file; });
        ASSERT_EQ(shown<QFileDialog>().size(), 1);
        QFileDialog *dialog = shown<QFileDialog>().first();
        EXPECT_FALSE(chosen.has_value());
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
        ASSERT_TRUE(chosen.has_value());
        if (accept) {
            // The default extension completes a name typed without one.
            EXPECT_EQ(QFileInfo(*chosen).fileName(),
                      QFileInfo(c.fileName).fileName() + QStringLiteral(".apl"));
            EXPECT_EQ(QFileInfo(*chosen).dir().canonicalPath(),
                      QDir(c.expectedFolder).canonicalPath());
        } else {
            EXPECT_TRUE(chosen->isEmpty());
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
    std::optional<QStringList> chosen;
    dialogs.openFileNames(nullptr, options,
                          [&chosen](const QStringList &files) { chosen = files; });
    ASSERT_EQ(shown<QFileDialog>().size(), 1);
    QFileDialog *dialog = shown<QFileDialog>().first();
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
    dialog->selectFile(QStringLiteral("\"a.avi\" \"b.avi\""));
    static_cast<QDialog *>(dialog)->accept();
    ASSERT_TRUE(chosen.has_value());
    for (QString &path : *chosen)
        path = QFileInfo(path).fileName();
    chosen->sort();
    EXPECT_EQ(*chosen, names);

    std::optional<QString> one;
    dialogs.openFileName(nullptr, options, [&one](const QString &file) { one = file; });
    ASSERT_EQ(shown<QFileDialog>().size(), 1);
    dialog = shown<QFileDialog>().first();
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
    // Untitled, it takes the program's title rather than the executable's name.
    EXPECT_EQ(dialog->windowTitle(), u"ZUV Player");
    dialog->reject();
    EXPECT_EQ(one, std::optional<QString>(QString()));
}

TEST_F(DialogTest, ScriptedQuestionsAnswerFromTheQueueOrWaitForTheTest) {
    ScriptedDialogService dialogs;
    dialogs.queueAnswer(true);
    dialogs.queueAnswer(false);
    QWidget owner;
    QStringList answers;
    const auto answer = [&answers](const char *question) {
        return [&answers, question](bool yes) {
            answers << QString::fromLatin1(question) + (yes ? u" yes"_s : u" no"_s);
        };
    };

    dialogs.openQuestion(QStringLiteral("one?"), answer("one"), DialogService::Icon::Information);
    dialogs.openQuestion(QStringLiteral("two?"), answer("two"), DialogService::Icon::Warning,
                         &owner);
    dialogs.showMessage(QStringLiteral("note"), DialogService::Icon::Error, nullptr,
                        QStringLiteral("Caption"));
    dialogs.openQuestion(QStringLiteral("three?"), answer("three"));
    EXPECT_EQ(dialogs.pendingAnswers(), 0);
    EXPECT_TRUE(answers.isEmpty()); // a queued answer comes on the next turn of the loop
    EXPECT_TRUE(test::waitFor([&] { return answers.size() == 2; }, 1000));
    EXPECT_EQ(answers, (QStringList{u"one yes"_s, u"two no"_s}));
    EXPECT_EQ(dialogs.openQuestionTexts(), QStringList{u"three?"_s});
    EXPECT_TRUE(dialogs.answerQuestion(true));
    EXPECT_FALSE(dialogs.answerQuestion(true));
    EXPECT_EQ(answers.last(), u"three yes"_s);

    using Kind = ScriptedDialogService::Kind;
    const QList<ScriptedDialogService::ShownMessage> &shownMessages = dialogs.messages();
    ASSERT_EQ(shownMessages.size(), 4);
    EXPECT_EQ(dialogs.messageTexts(),
              (QStringList{QStringLiteral("one?"), QStringLiteral("two?"), QStringLiteral("note"),
                           QStringLiteral("three?")}));
    EXPECT_EQ(shownMessages[0].kind, Kind::Question);
    EXPECT_EQ(shownMessages[0].icon, DialogService::Icon::Information);
    EXPECT_EQ(shownMessages[0].caption, u"ZUV Player");
    EXPECT_FALSE(shownMessages[0].hadOwner);
    EXPECT_EQ(shownMessages[1].icon, DialogService::Icon::Warning);
    EXPECT_TRUE(shownMessages[1].hadOwner);
    EXPECT_EQ(shownMessages[2].kind, Kind::Message);
    EXPECT_EQ(shownMessages[2].icon, DialogService::Icon::Error);
    EXPECT_EQ(shownMessages[2].caption, u"Caption");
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
    FileDialogOptions saving = options;
    saving.forSaving = true;

    QStringList answers;
    const auto one = [&answers](const QString &file) { answers << file; };
    const auto several = [&answers](const QStringList &files) { answers << files.join(u','); };
    dialogs.openFileName(nullptr, options, one);
    dialogs.openFileNames(nullptr, options, several);
    dialogs.openFileName(nullptr, saving, one);
    dialogs.openFileNames(nullptr, options, several); // scripted cancel
    dialogs.openFileName(nullptr, saving, one);       // queue empty
    EXPECT_EQ(answers, (QStringList{u"/media/a.avi"_s, u"/media/b.avi,/c.avi"_s, u"/first.apl"_s,
                                    QString(), QString()}));

    using Kind = ScriptedDialogService::Kind;
    const QList<ScriptedDialogService::ShownFileDialog> &shownDialogs = dialogs.fileDialogs();
    ASSERT_EQ(shownDialogs.size(), 5);
    const Kind kinds[] = {Kind::OpenFile, Kind::OpenFiles, Kind::SaveFile, Kind::OpenFiles,
                          Kind::SaveFile};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(shownDialogs[i].kind, kinds[i]);
        EXPECT_EQ(shownDialogs[i].options.title, options.title);
        EXPECT_EQ(shownDialogs[i].options.filter, options.filter);
        EXPECT_EQ(shownDialogs[i].options.filterIndex, 2);
        EXPECT_EQ(shownDialogs[i].options.defaultExtension, options.defaultExtension);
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
