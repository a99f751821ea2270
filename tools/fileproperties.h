#pragma once

#include "tools/mediadescription.h"
#include "tools/moviedb.h"

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;

namespace zuv {

class DialogService;
class RegistryStore;

// File Properties: the media description of a file, the rendered frame rate while it plays,
// and the "Movie Information" tab of the movie-database lookup.
class TForm5 : public QDialog, public MovieInfoView {
    Q_OBJECT
public:
    // What the window reads of the main window and the services it works through.
    struct Context {
        DialogService *dialogs = nullptr;
        const RegistryStore *registry = nullptr;
        QNetworkAccessManager *network = nullptr;
        TForm20 *chooser = nullptr;
        std::function<QString()> playingTitle; // status panel 0
        std::function<QString()> currentFile;  // CurrentFile
        std::function<QString()> durationText; // the total-time panel
        std::function<int()> currentFrameRate; // frames per second x 100
    };

    explicit TForm5(QWidget *parent = nullptr);
    ~TForm5() override;

    // Called once, after the main window and the name selection dialog exist.
    void attach(Context context);

    // The next showing describes CurrentFile ("File Proprieties").
    void requestDescription() { m_describeRequested = true; }
    bool descriptionRequested() const { return m_describeRequested; }

    // Shows the window above all others without taking the focus; a showing window runs its
    // showing steps again.
    void showOnTop();
    // Empties the search text and the movie fields (a new file was opened).
    void ClearAll();
    // The automatic movie query for the playing title.
    void TriggerIMDB();
    // The query button: a manual query with the search text.
    void Button5Click();
    // "Browse": describe a file chosen with the window's own open dialog.
    void BrowseClick();
    // A description for the boxes is on its way (they fill when it comes, or stay as they were
    // when the file could not be described).
    bool describing() const { return m_describing; }
    // Appends the media summary of CurrentFile to the on-screen information memo once the file
    // has been described; a newer summary or cancelMediaSummary drops it.
    void AppendMediaSummary(QPlainTextEdit *memo);
    void cancelMediaSummary();
    // The frame-rate timer's tick.
    void Timer1Timer();

    bool automaticQuery() const override;
    void setAutomaticQuery(bool on);
    MovieLookup *movieLookup() const { return m_lookup.get(); }

    // Boxes, by their captions.
    QTabWidget *PageControl1 = nullptr;
    QLineEdit *FileNameEdit = nullptr;     // "File Name :"
    QLineEdit *VideoMajorEdit = nullptr;   // video "Media Major Type :"
    QLineEdit *VideoSubtypeEdit = nullptr; // video "Media Sub Type :"
    QLineEdit *DurationEdit = nullptr;     // "Duration :"
    QLineEdit *FourCCEdit = nullptr;       // "FourCC :"
    QLineEdit *WidthEdit = nullptr;        // "Width :"
    QLineEdit *HeightEdit = nullptr;       // "Height :"
    QLineEdit *BitDepthEdit = nullptr;     // "Bit Depth :"
    QLineEdit *CompressorEdit = nullptr;   // "Compressor :"
    QLineEdit *AudioMajorEdit = nullptr;   // audio "Media Major Type :"
    QLineEdit *AudioSubtypeEdit = nullptr; // audio "Media Sub Type :"
    QLineEdit *AudioFormatEdit = nullptr;  // "Audio Format :"
    QLineEdit *SampleRateEdit = nullptr;   // "Sample Rate :"
    QLineEdit *BitrateEdit = nullptr;      // "Bitrate :" (never shown)
    QLineEdit *ChannelsEdit = nullptr;     // "Channels :"
    QLabel *FpsLabel = nullptr;            // "FPS :"
    QLineEdit *FpsEdit = nullptr;
    QPushButton *BrowseButton = nullptr;
    QPushButton *OkButton = nullptr;
    QTimer *Timer1 = nullptr; // frame rate, every second

    // "Movie Information" tab.
    QLineEdit *SearchEdit = nullptr; // "Search for"
    QLineEdit *YearEdit = nullptr;
    QLineEdit *CountryEdit = nullptr;
    QLineEdit *GenreEdit = nullptr;
    QLineEdit *RatingEdit = nullptr;
    QPlainTextEdit *PlotMemo = nullptr;
    QPlainTextEdit *CastMemo = nullptr;
    QPushButton *Button5 = nullptr;
    QCheckBox *AutoQueryBox = nullptr;
    QLabel *MovieStatus = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void FormShow();
    // Describes the file off the UI thread; `described` follows for a description that
    // succeeded, unless a newer one was asked for or the window was closed meanwhile.
    void describe(const QString &file, std::function<void(const EnumVid &)> described);
    void appendSummaryLines(const EnumVid &description, QPlainTextEdit &memo);
    void fillBoxes(const EnumVid &description, const QString &fileName, const QString &duration);

    // MovieInfoView
    QString searchText() const override;
    void setSearchText(const QString &text) override;
    void clearMovieFields() override;
    void showMovieDetails(const MovieDetails &details) override;
    void setMovieStatus(const QString &text) override;

    Context m_context;
    std::unique_ptr<MovieLookup> m_lookup;
    bool m_describeRequested = false;
    bool m_describing = false;
    quint64 m_describeGeneration = 0;
    quint64 m_summaryGeneration = 0;
};

} // namespace zuv
