#include "support/app_fixture.h"

#include "app/secondarywindows.h"
#include "app/toolcommands.h"
#include "app/videodisplay.h"
#include "tools/languagepack.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QSet>
#include <QTabWidget>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cmath>

using namespace zuv;
using namespace zuv::test;

namespace {

// Each word of the English text 40 % longer, as translations into many languages come out.
QString longer(const QString &english) {
    QStringList words = english.split(u' ');
    for (QString &word : words)
        word += word.left(int(std::ceil(word.size() * 0.4)));
    return words.join(u' ');
}

QByteArray longerPack(const QString &language) {
    QByteArray pak = "[Declarations]\r\ncount=1\r\n1=" + language.toUtf8() + "\r\n[" +
                     language.toUtf8() + "]\r\n";
    QSet<QString> written;
    for (const LanguageEntry &entry : languageEntries()) {
        if (written.contains(entry.key))
            continue;
        written.insert(entry.key);
        pak += entry.key.toUtf8() + '=' + longer(entry.key).toUtf8() + "\r\n";
    }
    return pak;
}

QString shownText(const QWidget *widget) {
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return label->wordWrap() ? QString() : label->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    if (const auto *group = qobject_cast<const QGroupBox *>(widget))
        return group->title();
    return {};
}

// What the user reads or works: the widgets that must neither be cut nor overlap.
bool isControl(const QWidget *widget) {
    return !shownText(widget).isEmpty() || qobject_cast<const QAbstractSlider *>(widget) ||
           qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QComboBox *>(widget) ||
           qobject_cast<const QAbstractSpinBox *>(widget);
}

// Every shown control of the window shows its whole text, lies inside the window and stays
// clear of the controls beside it.
void expectTextsFit(QWidget *window) {
    SCOPED_TRACE(window->objectName().toStdString());
    QList<QWidget *> controls;
    for (QWidget *widget : window->findChildren<QWidget *>())
        if (widget->window() == window && widget->isVisible() && !widget->size().isEmpty() &&
            isControl(widget))
            controls.append(widget);
    ASSERT_FALSE(controls.isEmpty());
    for (QWidget *control : controls) {
        SCOPED_TRACE(control->objectName().toStdString() + " \"" +
                     shownText(control).toStdString() + "\"");
        // A letter button's glyph is drawn in its fixed square.
        if (!shownText(control).isEmpty() && !qobject_cast<QToolButton *>(control)) {
            const int needed = qobject_cast<QAbstractButton *>(control)
                                   ? control->sizeHint().width()
                                   : control->minimumSizeHint().width();
            EXPECT_GE(control->width(), needed) << "the text is cut";
        }
        const QRect inWindow(control->mapTo(window, QPoint()), control->size());
        EXPECT_TRUE(window->rect().contains(inWindow)) << "leaves the window";
        for (QWidget *other : controls) {
            if (other != control && other->parentWidget() == control->parentWidget() &&
                other < control) {
                EXPECT_FALSE(other->geometry().intersects(control->geometry()))
                    << "runs into " << other->objectName().toStdString();
            }
        }
    }
}

void settle() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// A dialog shown in the language, its tab pages one after the other.
void expectDialogFits(QWidget *dialog, LanguageDialog which, const LanguageTexts &texts) {
    ASSERT_TRUE(dialog);
    applyDialogTexts(dialog, which, texts);
    dialog->show();
    settle();
    if (dialog->layout())
        dialog->layout()->activate();
    settle();
    expectTextsFit(dialog);
    for (QTabWidget *tabs : dialog->findChildren<QTabWidget *>()) {
        for (int page = 0; page < tabs->count(); ++page) {
            tabs->setCurrentIndex(page);
            settle();
            expectTextsFit(dialog);
        }
    }
    dialog->hide();
}

// The main window and the dialogs in the pack's language: the row and the dialogs are laid out
// from the texts as measured, so nothing is cut, nothing runs into its neighbour and the window
// grows as wide as its button row needs.
void expectLanguageFits(const QByteArray &pack, const QString &name, const QString &volume) {
    AppFixture app;
    QFile pak(app.programFile(QStringLiteral("lang.pak")));
    ASSERT_TRUE(pak.open(QIODevice::WriteOnly));
    pak.write(pack);
    pak.close();
    TForm1 *form = app.start();
    ASSERT_TRUE(form);
    const SecondaryWindows windows = SecondaryWindows::create(form);
    form->tools().applyDialogLanguage();
    app.showAndSettle();
    const int englishWidth = form->width();
    expectTextsFit(form);

    QAction *language = nullptr;
    for (QAction *item : form->ui.Language1->actions())
        if (item->text() == name)
            language = item;
    ASSERT_TRUE(language);
    language->trigger();
    settle();
    ASSERT_EQ(form->ui.Label3->text(), volume);
    EXPECT_GT(form->width(), englishWidth);
    expectTextsFit(form);

    // The shapes that move the row: compact mode there and back, and the TV layout's "Mute".
    form->ui.action(QStringLiteral("CompactMode1"))->trigger();
    settle();
    expectTextsFit(form);
    form->ui.action(QStringLiteral("CompactMode1"))->trigger();
    settle();
    expectTextsFit(form);
    form->display().Canale(true);
    form->display().TVComponents(true);
    settle();
    EXPECT_TRUE(form->ui.CheckBox3->isVisible());
    expectTextsFit(form);
    form->display().TVComponents(false);
    form->display().Canale(false);
    settle();

    const LanguageTexts &texts = form->tools().languageTexts();
    expectDialogFits(windows.Form4, LanguageDialog::OpenUrl, texts);
    expectDialogFits(windows.Form10, LanguageDialog::AutoResume, texts);
    expectDialogFits(windows.Form16, LanguageDialog::PlaylistEditor, texts);
    expectDialogFits(windows.Form17, LanguageDialog::Scheduler, texts);
    expectDialogFits(windows.Form6, LanguageDialog::CaptureViewOptions, texts);
    expectDialogFits(windows.Form8, LanguageDialog::BroadcastingOptions, texts);
    expectDialogFits(windows.Form9, LanguageDialog::ChannelSetup, texts);
    expectDialogFits(windows.ColorControlForm, LanguageDialog::ImageSettings, texts);
    app.close();
}

} // namespace

// Each word of every text 40 % longer than in English, and the German pack that ships.
TEST(LanguageLayout, LongerWordsAreNeitherCutNorRunIntoEachOther) {
    expectLanguageFits(longerPack(QStringLiteral("Longer")), QStringLiteral("Longer"),
                       longer(QStringLiteral("Volume")));
    QFile shipped(QStringLiteral(ZUV_TEST_BINARY_DIR "/lang.pak"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    expectLanguageFits(shipped.readAll(), QStringLiteral("Deutsch"), QStringLiteral("Lautstärke"));
}
