#pragma once

#include <QDialog>
#include <QUrl>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace zuv {

class Shell;

// "ZUV Player - New Version Released!": the versions, links to the release and to the list of
// changes, and the start-up check option.
class TForm11 : public QDialog {
    Q_OBJECT
public:
    struct Context {
        Shell *shell = nullptr;
        std::function<QString()> updateHost;
        std::function<bool()> startupCheck;        // "Check For New Versions at StartUp"
        std::function<void(bool)> setStartupCheck; // sets it and enables auto download with it
    };

    explicit TForm11(QWidget *parent = nullptr);
    void attach(Context context);

    // Shows the dialog (topmost) for the fetched version text.
    void showRelease(const QString &latest);

    void DownloadClick();
    void ChangesClick();
    void CheckBox1Click();

    QLabel *CurrentLabel = nullptr;
    QLabel *LatestLabel = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QPushButton *DownloadButton = nullptr;
    QPushButton *ChangesButton = nullptr;
    QPushButton *CancelButton = nullptr;

private:
    Context m_context;
    QString m_latest;
};

} // namespace zuv
