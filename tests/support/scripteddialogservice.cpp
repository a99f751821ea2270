#include "support/scripteddialogservice.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

namespace zuv {

QStringList ScriptedDialogService::messageTexts() const {
    QStringList texts;
    texts.reserve(m_messages.size());
    for (const ShownMessage &message : m_messages)
        texts.append(message.text);
    return texts;
}

QStringList ScriptedDialogService::openMessageTexts() const {
    QStringList texts;
    for (const OpenBox &box : m_openBoxes)
        texts.append(box.text);
    return texts;
}

bool ScriptedDialogService::pressOk() {
    if (m_openBoxes.isEmpty())
        return false;
    closeMessage(m_openBoxes.first().number);
    return true;
}

QStringList ScriptedDialogService::openQuestionTexts() const {
    QStringList texts;
    for (const OpenQuestion &question : m_openQuestions)
        texts.append(question.text);
    return texts;
}

bool ScriptedDialogService::answerQuestion(bool yes) {
    if (m_openQuestions.isEmpty())
        return false;
    const std::function<void(bool)> answered = m_openQuestions.takeFirst().answered;
    if (answered)
        answered(yes);
    return true;
}

void ScriptedDialogService::openQuestion(const QString &text, std::function<void(bool)> answered,
                                         Icon icon, QWidget *owner, const QString &caption) {
    record(Kind::Question, text, icon, owner, caption);
    m_openQuestions.append({text, std::move(answered)});
    // A queued answer closes the box on the next turn of the event loop, as a user would.
    if (!m_answers.isEmpty())
        QTimer::singleShot(0, &m_context,
                           [this, yes = m_answers.dequeue()] { answerQuestion(yes); });
}

int ScriptedDialogService::openMessage(const QString &text, std::function<void()> closed, Icon icon,
                                       QWidget *owner, const QString &caption) {
    record(Kind::Message, text, icon, owner, caption);
    m_openBoxes.append({++m_lastBox, text, std::move(closed)});
    return m_lastBox;
}

void ScriptedDialogService::closeMessage(int box) {
    for (qsizetype i = 0; i < m_openBoxes.size(); ++i) {
        if (m_openBoxes.at(i).number != box)
            continue;
        const std::function<void()> closed = m_openBoxes.takeAt(i).closed;
        if (closed)
            closed();
        return;
    }
}

void ScriptedDialogService::openFileName(QWidget *owner, const FileDialogOptions &options,
                                         std::function<void(const QString &)> chosen) {
    const Kind kind = options.forSaving ? Kind::SaveFile : Kind::OpenFile;
    const QString file = nextFileAnswer(kind, owner, options).value(0);
    if (chosen)
        chosen(file);
}

void ScriptedDialogService::openFileNames(QWidget *owner, const FileDialogOptions &options,
                                          std::function<void(const QStringList &)> chosen) {
    const QStringList files = nextFileAnswer(Kind::OpenFiles, owner, options);
    if (chosen)
        chosen(files);
}

void ScriptedDialogService::clear() {
    m_messages.clear();
    m_fileDialogs.clear();
    m_answers.clear();
    m_fileAnswers.clear();
}

void ScriptedDialogService::record(Kind kind, const QString &text, Icon icon, QWidget *owner,
                                   const QString &caption) {
    m_messages.append({kind, text, icon, captionOr(caption), owner != nullptr});
}

void ScriptedDialogService::showMessage(const QString &text, Icon icon, QWidget *owner,
                                        const QString &caption) {
    record(Kind::Message, text, icon, owner, caption);
    if (m_messageHook)
        m_messageHook(text);
}

QStringList ScriptedDialogService::nextFileAnswer(Kind kind, QWidget *owner,
                                                  const FileDialogOptions &options) {
    m_fileDialogs.append({kind, options, owner != nullptr});
    // Untitled, the desktop would show the program's file name over the dialog.
    EXPECT_FALSE(options.title.isEmpty()) << "a file dialog without a title";
    QStringList answer = m_fileAnswers.isEmpty() ? QStringList() : m_fileAnswers.dequeue();
    answer.removeAll(QString());
    return answer;
}

} // namespace zuv
