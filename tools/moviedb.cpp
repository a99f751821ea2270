/*
 * Looks up a film in two page fetches, with free functions that build the query and read the pages
 * and a class that drives the steps. A query fetches the search page; its result links fill the
 * chooser, and the chosen entry comes back through a signal that starts the fetch of the details
 * page. Both pages arrive at the same handler, so the pending request kind decides how a page is
 * read. The title saved at the choice is used again to find the year in the details text.
 */
#include "tools/moviedb.h"

#include "tools/movietitledialog.h"
#include "tools/websettings.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMovie, "zuv.tools.movie")

namespace zuv {

namespace {

const QString kMore = QStringLiteral("(more)");

QString withoutMore(QString text) {
    return text.remove(kMore);
}

} // namespace

// Matches anywhere in the text, not just at its end, and only in these two spellings: "a.avi.mpg"
// gives "a", while "a.Avi" stays as it is.
QString movieTitleFromStatus(const QString &statusText) {
    QString title = statusText;
    for (const char *extension : {".avi", ".AVI", ".mpg", ".MPG"})
        title.remove(QLatin1String(extension));
    return title;
}

// Encoding keeps the user's text from adding fields of its own: "Tom & Jerry" ends the query as
// "q=Tom%20%26%20Jerry". The encoded bytes are plain ASCII, so Latin-1 loses nothing.
QString movieSearchQuery(const QString &searchText) {
    return QStringLiteral("tt=on;mx=20;q=") +
           QString::fromLatin1(QUrl::toPercentEncoding(searchText));
}

QList<HtmlPage::Link> movieSearchResults(const QList<HtmlPage::Link> &links) {
    QList<HtmlPage::Link> results;
    bool collecting = false;
    for (const HtmlPage::Link &link : links) {
        // The end marker is tested before the append and the start marker after it, so neither the
        // link that opens a section nor the one that closes it becomes a result.
        if (link.text == QLatin1String("more titles"))
            collecting = false;
        if (collecting)
            results.append(link);
        if (link.text == QStringLiteral("more \u00bb"))
            collecting = true;
    }
    return results;
}

QString movieYear(const QString &pageText, const QString &title) {
    // An empty string is found at every position, so without this check any bracketed four
    // characters would pass as the year.
    if (title.isEmpty())
        return {};
    for (qsizetype at = pageText.indexOf(title); at >= 0; at = pageText.indexOf(title, at + 1)) {
        const qsizetype open = pageText.indexOf(QLatin1Char('('), at + title.size());
        // For "Alien (1979)" and the title "Alien", the bracket is at 6 and the closing one at 11,
        // which yields "1979". The size test keeps the index inside the text.
        if (open >= 0 && open + 5 < pageText.size() && pageText.at(open + 5) == QLatin1Char(')'))
            return pageText.mid(open + 1, 4);
    }
    return {};
}

MovieDetails parseMovieDetails(const QString &pageText, const QString &chosenTitle) {
    MovieDetails details;
    details.year = movieYear(pageText, chosenTitle);
    const QStringList lines = pageText.split(QLatin1Char('\n'));
    const auto rest = [](const QString &line, const char *marker) {
        return line.mid(qsizetype(qstrlen(marker)));
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.startsWith(QLatin1String("Country: "))) {
            details.country = rest(line, "Country: ");
        } else if (line.startsWith(QLatin1String("Genre: "))) {
            details.genre = withoutMore(rest(line, "Genre: "));
        } else if (line.startsWith(QLatin1String("User Rating: "))) {
            details.rating = withoutMore(rest(line, "User Rating: "));
        } else if (line.startsWith(QLatin1String("Plot Outline: "))) {
            details.plot =
                withoutMore(rest(line, "Plot Outline: ")).remove(QStringLiteral("(view trailer)"));
        } else if (line.startsWith(QLatin1String("Cast overview, "))) {
            // Clearing first means a later cast block replaces an earlier one instead of adding to
            // it.
            details.cast.clear();
            for (qsizetype j = i + 1; j < lines.size(); ++j) {
                const QString &member = lines.at(j);
                // The list has no end marker of its own, so a blank line or a "(more)" line ends
                // it.
                if (member == kMore || member.isEmpty() || member == QLatin1String(" ") ||
                    member == QLatin1String("  (more)"))
                    break;
                details.cast.append(member);
            }
        }
    }
    return details;
}

MovieLookup::MovieLookup(QNetworkAccessManager *network, const RegistryStore *registry,
                         MovieInfoView &view, TForm20 &chooser, QObject *parent)
    : QObject(parent), m_registry(registry), m_view(view), m_chooser(chooser), m_fetcher(network) {
    connect(&m_fetcher, &PageFetcher::finished, this, &MovieLookup::onPage);
    connect(&m_chooser, &TForm20::entryChosen, this, &MovieLookup::onChosen);
}

void MovieLookup::query() {
    const QString text = m_view.searchText();
    m_view.clearMovieFields();
    const QUrl url =
        webAddress(movieDatabaseHost(m_registry), QStringLiteral("/find"), movieSearchQuery(text));
    if (!url.isValid()) {
        // Cancelling and resetting the kind go together, so an earlier lookup cannot still fill
        // the fields just cleared.
        m_fetcher.cancel();
        m_request = Request::None;
        m_view.setMovieStatus(
            QStringLiteral("No movie database host is set; the lookup is switched off."));
        return;
    }
    m_fetcher.get(url);
    m_view.setMovieStatus(QStringLiteral("Contacting IMDb.com, please wait..."));
    m_request = Request::Search;
}

void MovieLookup::triggerAutomatic(const QString &title) {
    if (!m_view.automaticQuery())
        return;
    m_view.setSearchText(title);
    // The search text is already updated here, so a repeated title still shows in the field but
    // starts no new query.
    if (title == m_lastAutomaticTitle)
        return;
    m_lastAutomaticTitle = title;
    query();
}

void MovieLookup::onPage(const PageFetcher::Result &result) {
    if (!result.ok)
        qCInfo(lcMovie) << "page" << result.requested.toDisplayString()
                        << "failed:" << result.error;
    // Takes the kind and resets it before any dialog runs. A choice made while the chooser is open
    // sets it to Details through onChosen, and a reset after that would make the details page be
    // ignored.
    const Request request = std::exchange(m_request, Request::None);
    const HtmlPage page = parseHtmlPage(result.body, result.url, result.contentType);
    if (request == Request::Search) {
        m_chooser.setEntries(movieSearchResults(page.links));
        m_view.setMovieStatus(QStringLiteral("Connection established..."));
        if (m_view.automaticQuery()) {
            m_chooser.showWithoutFocus();
            m_chooser.selectFirst();
            m_chooser.Button1Click();
        } else {
            m_chooser.showModal();
        }
    } else if (request == Request::Details) {
        m_view.setMovieStatus(QStringLiteral("Data received..."));
        m_view.showMovieDetails(parseMovieDetails(page.text, m_chosenTitle));
        m_view.setMovieStatus(QStringLiteral("Data received..."));
    } else {
        return;
    }
    // Reports the local copy, since the member may already stand for the next request.
    emit pageHandled(request);
}

void MovieLookup::onChosen(const QString &title, const QUrl &url) {
    // Only web pages are followed: a link of another scheme could read local files.
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) {
        qCWarning(lcMovie) << "not following" << url.toDisplayString();
        return;
    }
    // Kept until the details page arrives, where movieYear searches for it.
    m_chosenTitle = title;
    m_fetcher.get(url);
    m_request = Request::Details;
    m_view.setMovieStatus(QStringLiteral("Downloading data, please wait..."));
}

} // namespace zuv
