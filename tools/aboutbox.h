#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace zuv {

// The About box: version, release date, the free-use and forum notes and the maker's links.
// The page buttons only ask for their page; the owner opens it.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);

    // The maker's web address as the box shows it; empty when none is set.
    void setMakerAddress(const QString &address);

    QLabel *Version = nullptr;
    QLabel *makerLabel = nullptr;
    QPushButton *donateButton = nullptr;
    QPushButton *productButton = nullptr;
    QPushButton *forumButton = nullptr;
    QPushButton *makerButton = nullptr;
    QPushButton *okButton = nullptr;

signals:
    // A path on the maker's host: "/services/donate.htm", "/zuvplayer/index.htm",
    // "/forum/index.php", or empty for the home page.
    void pageRequested(const QString &path);
};

} // namespace zuv
