#pragma once

#include "platform/dialogs.h"

#include <QList>
#include <QObject>
#include <QQueue>

#include <functional>

namespace zuv {

// Test double: records every box and file dialog and answers them from queues the test fills.
class ScriptedDialogService : public DialogService {
public:
    enum class Kind { Message, Question, OpenFile, OpenFiles, SaveFile };

    struct ShownMessage {
        Kind kind = Kind::Message; // Message or Question
        QString text;
        Icon icon = Icon::None;
        QString caption; // as the user would see it: an empty caption is the application name
        bool hadOwner = false;
    };

    struct ShownFileDialog {
        Kind kind = Kind::OpenFile;
        FileDialogOptions options;
        bool hadOwner = false;
    };

    // Answers for questions, taken in order: a question takes the next one on the next turn of
    // the event loop, as a user would answer; without one it stays open until answerQuestion.
    void queueAnswer(bool yes) { m_answers.enqueue(yes); }

    // Answers for the file dialogs, taken in order by whichever dialog comes next, at once; an
    // empty answer or an empty queue cancels. A dialog for one file takes the first name.
    void queueFileAnswer(const QString &fileName) { m_fileAnswers.enqueue({fileName}); }
    void queueFileAnswer(const QStringList &fileNames) { m_fileAnswers.enqueue(fileNames); }

    // Runs inside showMessage, before it returns: what else reaches the program while the code
    // that asked for the box still runs (keys let go of meanwhile, say).
    void setMessageHook(std::function<void(const QString &)> hook) {
        m_messageHook = std::move(hook);
    }

    // Boxes opened with openMessage stay open until the test presses OK or the code closes them.
    QStringList openMessageTexts() const;
    // Presses OK on the oldest open box; false when none is open.
    bool pressOk();
    // Questions opened with openQuestion stay open until the test answers them, oldest first;
    // false when none is open.
    QStringList openQuestionTexts() const;
    bool answerQuestion(bool yes);

    const QList<ShownMessage> &messages() const { return m_messages; }
    QStringList messageTexts() const;
    const QList<ShownFileDialog> &fileDialogs() const { return m_fileDialogs; }
    qsizetype pendingAnswers() const { return m_answers.size() + m_fileAnswers.size(); }
    void clear();

    // Recorded; nobody needs to press OK.
    void showMessage(const QString &text, Icon icon = Icon::None, QWidget *owner = nullptr,
                     const QString &caption = {}) override;

    int openMessage(const QString &text, std::function<void()> closed = {}, Icon icon = Icon::None,
                    QWidget *owner = nullptr, const QString &caption = {}) override;
    void closeMessage(int box) override;
    void openQuestion(const QString &text, std::function<void(bool)> answered,
                      Icon icon = Icon::Question, QWidget *owner = nullptr,
                      const QString &caption = {}) override;
    void openFileName(QWidget *owner, const FileDialogOptions &options,
                      std::function<void(const QString &)> chosen) override;
    void openFileNames(QWidget *owner, const FileDialogOptions &options,
                       std::function<void(const QStringList &)> chosen) override;

private:
    void record(Kind kind, const QString &text, Icon icon, QWidget *owner, const QString &caption);
    QStringList nextFileAnswer(Kind kind, QWidget *owner, const FileDialogOptions &options);

    QList<ShownMessage> m_messages;
    QList<ShownFileDialog> m_fileDialogs;
    QQueue<bool> m_answers;
    QQueue<QStringList> m_fileAnswers;
    std::function<void(const QString &)> m_messageHook;
    struct OpenBox {
        int number = 0;
        QString text;
        std::function<void()> closed;
    };
    QList<OpenBox> m_openBoxes;
    struct OpenQuestion {
        QString text;
        std::function<void(bool)> answered;
    };
    QList<OpenQuestion> m_openQuestions;
    QObject m_context; // ends the answers still queued with this object
    int m_lastBox = 0;
};

} // namespace zuv
