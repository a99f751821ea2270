#pragma once

#include "tools/htmlpage.h"
#include "tools/webfetch.h"

#include <QObject>
#include <QStringList>

#include <functional>

class QNetworkAccessManager;

namespace zuv {

class RegistryStore;
class TForm20;

// The playing title as the lookup searches for it: every ".avi", ".AVI", ".mpg" and ".MPG" gone.
QString movieTitleFromStatus(const QString &statusText);

// The query of a title search: "tt=on;mx=20;q=" and the text, blanks as "%20" (and every other
// character that would change the address percent-encoded as well).
QString movieSearchQuery(const QString &searchText);

// The links of a search page between a "more »" link and the next "more titles" link.
QList<HtmlPage::Link> movieSearchResults(const QList<HtmlPage::Link> &links);

struct MovieDetails {
    QString year;
    QString country;
    QString genre;
    QString rating;
    QString plot;
    QStringList cast;
};

// The four characters inside the first "(" after an occurrence of the title whose ")" comes five
// characters later; occurrences are tried in order. Empty when none fits.
QString movieYear(const QString &pageText, const QString &title);

// Reads a details page's text by its line markers.
MovieDetails parseMovieDetails(const QString &pageText, const QString &chosenTitle);

// What the lookup needs of the "Movie Information" tab.
class MovieInfoView {
public:
    virtual ~MovieInfoView() = default;
    virtual QString searchText() const = 0;
    virtual void setSearchText(const QString &text) = 0;
    virtual bool automaticQuery() const = 0;
    virtual void clearMovieFields() = 0; // year, country, genre, rating, plot, cast
    virtual void showMovieDetails(const MovieDetails &details) = 0;
    virtual void setMovieStatus(const QString &text) = 0;
};

// Looks titles up on the movie database: a search page, the user's (or the automatic) choice
// in the name selection dialog, then the details page. One request at a time; a new query
// replaces the one in progress.
class MovieLookup : public QObject {
    Q_OBJECT
public:
    MovieLookup(QNetworkAccessManager *network, const RegistryStore *registry, MovieInfoView &view,
                TForm20 &chooser, QObject *parent = nullptr);

    // Manual query with the search text.
    void query();
    // Automatic query: only with the automatic box ticked, never twice in a row for one title.
    void triggerAutomatic(const QString &title);

    enum class Request { None, Search, Details };
    Request pending() const { return m_request; }

signals:
    // A page was handled (the search list filled, or the details shown).
    void pageHandled(zuv::MovieLookup::Request request);

private:
    void onPage(const PageFetcher::Result &result);
    void onChosen(const QString &title, const QUrl &url);

    const RegistryStore *m_registry;
    MovieInfoView &m_view;
    TForm20 &m_chooser;
    PageFetcher m_fetcher;
    Request m_request = Request::None;
    QString m_lastAutomaticTitle;
    QString m_chosenTitle;
};

} // namespace zuv
