#include "tools/fileproperties.h"

#include "platform/dialogs.h"
#include "platform/worker.h"
#include "tools/framerate.h"
#include "tools/movietitledialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace zuv {

namespace {

QLineEdit *readOnlyBox(QWidget *parent, const char *name) {
    auto *box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setReadOnly(true);
    return box;
}

QPlainTextEdit *readOnlyMemo(QWidget *parent, const char *name) {
    auto *memo = new QPlainTextEdit(parent);
    memo->setObjectName(QLatin1String(name));
    memo->setReadOnly(true);
    return memo;
}

} // namespace

TForm5::TForm5(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TForm5"));
    setWindowTitle(QStringLiteral("ZUV Player File Properties"));
    auto *layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1);

    // File tab
    auto *fileTab = new QWidget(PageControl1);
    auto *fileLayout = new QVBoxLayout(fileTab);
    auto *video = new QGroupBox(QStringLiteral("Video"), fileTab);
    auto *videoForm = new QFormLayout(video);
    FileNameEdit = readOnlyBox(video, "FileNameEdit");
    VideoMajorEdit = readOnlyBox(video, "VideoMajorEdit");
    VideoSubtypeEdit = readOnlyBox(video, "VideoSubtypeEdit");
    DurationEdit = readOnlyBox(video, "DurationEdit");
    FourCCEdit = readOnlyBox(video, "FourCCEdit");
    WidthEdit = readOnlyBox(video, "WidthEdit");
    HeightEdit = readOnlyBox(video, "HeightEdit");
    BitDepthEdit = readOnlyBox(video, "BitDepthEdit");
    CompressorEdit = readOnlyBox(video, "CompressorEdit");
    FpsEdit = readOnlyBox(video, "FpsEdit");
    FpsLabel = new QLabel(QStringLiteral("FPS :"), video);
    FpsLabel->setObjectName(QStringLiteral("FpsLabel"));
    videoForm->addRow(QStringLiteral("File Name :"), FileNameEdit);
    videoForm->addRow(QStringLiteral("Media Major Type :"), VideoMajorEdit);
    videoForm->addRow(QStringLiteral("Media Sub Type :"), VideoSubtypeEdit);
    videoForm->addRow(QStringLiteral("Duration :"), DurationEdit);
    videoForm->addRow(QStringLiteral("FourCC :"), FourCCEdit);
    videoForm->addRow(QStringLiteral("Width :"), WidthEdit);
    videoForm->addRow(QStringLiteral("Height :"), HeightEdit);
    videoForm->addRow(QStringLiteral("Bit Depth :"), BitDepthEdit);
    videoForm->addRow(QStringLiteral("Compressor :"), CompressorEdit);
    videoForm->addRow(FpsLabel, FpsEdit);
    FpsLabel->hide();
    FpsEdit->hide();
    fileLayout->addWidget(video);

    auto *audio = new QGroupBox(QStringLiteral("Audio"), fileTab);
    auto *audioForm = new QFormLayout(audio);
    AudioMajorEdit = readOnlyBox(audio, "AudioMajorEdit");
    AudioSubtypeEdit = readOnlyBox(audio, "AudioSubtypeEdit");
    AudioFormatEdit = readOnlyBox(audio, "AudioFormatEdit");
    SampleRateEdit = readOnlyBox(audio, "SampleRateEdit");
    BitrateEdit = readOnlyBox(audio, "BitrateEdit");
    ChannelsEdit = readOnlyBox(audio, "ChannelsEdit");
    audioForm->addRow(QStringLiteral("Media Major Type :"), AudioMajorEdit);
    audioForm->addRow(QStringLiteral("Media Sub Type :"), AudioSubtypeEdit);
    audioForm->addRow(QStringLiteral("Audio Format :"), AudioFormatEdit);
    audioForm->addRow(QStringLiteral("Sample Rate :"), SampleRateEdit);
    audioForm->addRow(QStringLiteral("Bitrate :"), BitrateEdit);
    audioForm->addRow(QStringLiteral("Channels :"), ChannelsEdit);
    audioForm->setRowVisible(BitrateEdit, false);
    fileLayout->addWidget(audio);
    PageControl1->addTab(fileTab, QStringLiteral("File Information"));

    // Movie tab
    auto *movieTab = new QWidget(PageControl1);
    auto *movieLayout = new QVBoxLayout(movieTab);
    auto *movieForm = new QFormLayout;
    SearchEdit = new QLineEdit(movieTab);
    SearchEdit->setObjectName(QStringLiteral("SearchEdit"));
    YearEdit = readOnlyBox(movieTab, "YearEdit");
    CountryEdit = readOnlyBox(movieTab, "CountryEdit");
    GenreEdit = readOnlyBox(movieTab, "GenreEdit");
    RatingEdit = readOnlyBox(movieTab, "RatingEdit");
    PlotMemo = readOnlyMemo(movieTab, "PlotMemo");
    CastMemo = readOnlyMemo(movieTab, "CastMemo");
    movieForm->addRow(QStringLiteral("Search for"), SearchEdit);
    movieForm->addRow(QStringLiteral("Year"), YearEdit);
    movieForm->addRow(QStringLiteral("Country"), CountryEdit);
    movieForm->addRow(QStringLiteral("Genre"), GenreEdit);
    movieForm->addRow(QStringLiteral("Rating"), RatingEdit);
    movieForm->addRow(QStringLiteral("Plot Outline"), PlotMemo);
    movieForm->addRow(QStringLiteral("Cast"), CastMemo);
    movieLayout->addLayout(movieForm);
    Button5 = new QPushButton(QStringLiteral("Query IMDb.com"), movieTab);
    Button5->setObjectName(QStringLiteral("Button5"));
    AutoQueryBox = new QCheckBox(QStringLiteral("Automatically query IMDb.com"), movieTab);
    AutoQueryBox->setObjectName(QStringLiteral("AutoQueryBox"));
    auto *queryRow = new QHBoxLayout;
    queryRow->addWidget(Button5);
    queryRow->addWidget(AutoQueryBox);
    queryRow->addStretch();
    movieLayout->addLayout(queryRow);
    MovieStatus = new QLabel(movieTab);
    MovieStatus->setObjectName(QStringLiteral("MovieStatus"));
    MovieStatus->setFrameShape(QFrame::StyledPanel);
    movieLayout->addWidget(MovieStatus);
    PageControl1->addTab(movieTab, QStringLiteral("Movie Information"));

    auto *buttons = new QHBoxLayout;
    BrowseButton = new QPushButton(QStringLiteral("Browse"), this);
    BrowseButton->setObjectName(QStringLiteral("BrowseButton"));
    OkButton = new QPushButton(QStringLiteral("OK"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    buttons->addWidget(BrowseButton);
    buttons->addStretch();
    buttons->addWidget(OkButton);
    layout->addLayout(buttons);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);

    connect(BrowseButton, &QPushButton::clicked, this, [this] { BrowseClick(); });
    connect(OkButton, &QPushButton::clicked, this, &QDialog::close);
    connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    resize(420, 520);
    hide();
}

TForm5::~TForm5() = default;

void TForm5::attach(Context context) {
    m_context = std::move(context);
    if (m_context.chooser) {
        m_context.chooser->attach(m_context.dialogs, [this] { return automaticQuery(); });
        m_lookup = std::make_unique<MovieLookup>(m_context.network, m_context.registry, *this,
                                                 *m_context.chooser);
    }
}

void TForm5::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TForm5::showOnTop() {
    if (isVisible()) {
        FormShow();
        raise();
        return;
    }
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    show();
}

void TForm5::hideEvent(QHideEvent *event) {
    // A description still on its way is of no use to a closed window.
    ++m_describeGeneration;
    m_describing = false;
    Timer1->stop();
    FpsLabel->hide();
    FpsEdit->hide();
    QDialog::hideEvent(event);
}

void TForm5::describe(const QString &file, std::function<void(const EnumVid &)> described) {
    const quint64 request = ++m_describeGeneration;
    m_describing = true;
    // The discoverer may wait seconds for a slow disk or share: off the UI thread.
    runOnWorker(
        this, [file] { return DescribeMedia(file); },
        [this, request, described = std::move(described)](const EnumVid &description) {
            if (request != m_describeGeneration)
                return;
            m_describing = false;
            if (describedOk(description))
                described(description);
        });
}

void TForm5::FormShow() {
    const QString title = m_context.playingTitle ? m_context.playingTitle() : QString();
    SearchEdit->setText(movieTitleFromStatus(title));
    if (!m_describeRequested)
        return;
    m_describeRequested = false;
    const QString file = m_context.currentFile ? m_context.currentFile() : QString();
    describe(file, [this, file](const EnumVid &description) {
        fillBoxes(description, file, m_context.durationText ? m_context.durationText() : QString());
        FpsLabel->show();
        FpsEdit->show();
        Timer1Timer();
        Timer1->start();
    });
}

void TForm5::fillBoxes(const EnumVid &d, const QString &fileName, const QString &duration) {
    using namespace enumvid;
    FileNameEdit->setText(fileName);
    VideoMajorEdit->setText(d[VideoMajor]);
    VideoSubtypeEdit->setText(d[VideoSubtype]);
    DurationEdit->setText(duration);
    FourCCEdit->setText(d[FourCC]);
    WidthEdit->setText(d[Width]);
    HeightEdit->setText(d[Height]);
    BitDepthEdit->setText(d[BitsPerPixel]);
    CompressorEdit->setText(d[Codec]);
    AudioMajorEdit->setText(d[AudioMajor]);
    AudioSubtypeEdit->setText(d[AudioSubtype]);
    AudioFormatEdit->setText(d[AudioFormat]);
    SampleRateEdit->setText(d[SampleRate]);
    BitrateEdit->setText(d[Bitrate]);
    ChannelsEdit->setText(d[Channels]);
}

void TForm5::BrowseClick() {
    if (!m_context.dialogs)
        return;
    FileDialogOptions options;
    options.title = QStringLiteral("Choose a Media File");
    options.filter = QStringLiteral(
        "Media Files|*.AVI;*.MPG;*.MPEG;*.ASF;*.WMV;*.MP3;*.WAV;*.WMA;*.OGG;*.OGM;*.DIVX;*.MKV|"
        "All Files|*.*|AVI Files|*.AVI|ASF Files|*.ASF|WMV Files|*.WMV|Audio Files|*.MP3;*.WAV;"
        "*.OGG;");
    m_context.dialogs->openFileName(
        this, options, [this, guard = QPointer<TForm5>(this)](const QString &file) {
            if (!guard || file.isEmpty())
                return;
            describe(file, [this, file](const EnumVid &description) {
                fillBoxes(description, file.right(38), description[enumvid::Length]);
            });
        });
}

void TForm5::Timer1Timer() {
    const int rate = m_context.currentFrameRate ? m_context.currentFrameRate() : 0;
    FpsEdit->setText(formatFrameRate(rate));
}

void TForm5::ClearAll() {
    SearchEdit->clear();
    clearMovieFields();
}

void TForm5::TriggerIMDB() {
    if (!m_lookup)
        return;
    const QString title = m_context.playingTitle ? m_context.playingTitle() : QString();
    m_lookup->triggerAutomatic(movieTitleFromStatus(title));
}

void TForm5::Button5Click() {
    if (m_lookup)
        m_lookup->query();
}

void TForm5::AppendMediaSummary(QPlainTextEdit *memo) {
    TriggerIMDB();
    const quint64 request = ++m_summaryGeneration;
    const QString file = m_context.currentFile ? m_context.currentFile() : QString();
    runOnWorker(
        this, [file] { return DescribeMedia(file); },
        [this, request, memo = QPointer<QPlainTextEdit>(memo)](const EnumVid &description) {
            if (request == m_summaryGeneration && memo && describedOk(description))
                appendSummaryLines(description, *memo);
        });
}

void TForm5::cancelMediaSummary() {
    ++m_summaryGeneration;
}

void TForm5::appendSummaryLines(const EnumVid &d, QPlainTextEdit &memo) {
    using namespace enumvid;
    const QStringList lines = {
        QStringLiteral("Video Compressor: ") + d[Codec],
        QStringLiteral("FourCC: ") + d[FourCC],
        QStringLiteral("Resolution: ") + d[Width] + QStringLiteral(" x ") + d[Height],
        QStringLiteral("Duration: ") + d[Length],
        QStringLiteral("Audio Format: ") + d[AudioFormat],
        QStringLiteral("Sample Rate: ") + d[SampleRate],
        QStringLiteral("Channels: ") + d[Channels],
        QString(),
    };
    for (const QString &line : lines)
        memo.appendPlainText(line);
    if (!YearEdit->text().isEmpty()) {
        memo.appendPlainText(QStringLiteral("Year: ") + YearEdit->text());
        memo.appendPlainText(QStringLiteral("Country: ") + CountryEdit->text());
        memo.appendPlainText(QStringLiteral("Genre: ") + GenreEdit->text());
        memo.appendPlainText(QStringLiteral("Rating: ") + RatingEdit->text());
        memo.appendPlainText(QString());
        memo.appendPlainText(QStringLiteral("Plot Outline: ") + PlotMemo->toPlainText());
        memo.appendPlainText(QString());
        const QStringList cast = CastMemo->toPlainText().split(QLatin1Char('\n'));
        for (const QString &member : cast.mid(0, 5))
            memo.appendPlainText(member);
    } else {
        memo.appendPlainText(QStringLiteral("Status: ") + MovieStatus->text());
    }
}

bool TForm5::automaticQuery() const {
    return AutoQueryBox->isChecked();
}

void TForm5::setAutomaticQuery(bool on) {
    AutoQueryBox->setChecked(on);
}

QString TForm5::searchText() const {
    return SearchEdit->text();
}

void TForm5::setSearchText(const QString &text) {
    SearchEdit->setText(text);
}

void TForm5::clearMovieFields() {
    YearEdit->clear();
    CountryEdit->clear();
    GenreEdit->clear();
    RatingEdit->clear();
    PlotMemo->clear();
    CastMemo->clear();
}

void TForm5::showMovieDetails(const MovieDetails &details) {
    YearEdit->setText(details.year);
    CountryEdit->setText(details.country);
    GenreEdit->setText(details.genre);
    RatingEdit->setText(details.rating);
    PlotMemo->setPlainText(details.plot);
    CastMemo->setPlainText(details.cast.join(QLatin1Char('\n')));
}

void TForm5::setMovieStatus(const QString &text) {
    MovieStatus->setText(text);
}

} // namespace zuv
