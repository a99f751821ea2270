/*
 * Follows a movie lookup from the raw web page to the filled-in boxes. The first tests check the
 * pure steps: HTML to plain text and links, links to search results, text to movie details.
 * MovieLookupTest then runs them together against a local server: form5 sends the search, the
 * links found between two marker links fill the list in form20, and the entry chosen there, or the
 * first one in automatic mode, leads to a second request whose text fills the boxes of form5.
 * Answers arrive through the event loop, so the tests wait for an effect before they check it.
 */
#include "platform/registry.h"
#include "support/app_fixture.h"
#include "support/httpserver.h"
#include "support/scripteddialogservice.h"
#include "tools/fileproperties.h"
#include "tools/htmlpage.h"
#include "tools/moviedb.h"
#include "tools/movietitledialog.h"
#include "tools/webfetch.h"
#include "tools/websettings.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace zuv {
namespace {

TEST(HtmlPageTest, InnerTextBreaksLinesAsABrowserDoes) {
    // Layout turns into characters: a paragraph leaves a blank line, a div or br a line end, a
    // table cell a tab and a row a line end. Runs of blanks shrink to one, even across elements,
    // except inside pre. The cast list depends on the tabs and row ends, since parseMovieDetails
    // reads the names line by line.
    const struct {
        const char *html;
        const char *text;
    } cases[] = {
        {"<p>one</p><p>two</p>", "one\n\ntwo"},
        {"<div>a<br>b</div><div>c</div>", "a\nb\nc"},
        {"<b>Country:</b> <a href=x>USA</a>", "Country: USA"},
        {"  lots   of\n\tblanks  ", "lots of blanks"},
        {"<span>a </span> <span> b</span>", "a b"},
        {"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>after",
         "a\tb\nc\td\nafter"},
        {"<head><title>T</title><style>p{}</style></head><body><script>x()</script>shown"
         "<noscript>no</noscript></body>",
         "shown"},
        {"<pre>  kept\n  as is</pre>", "  kept\n  as is"},
        {"<div>unclosed <p>para <b>bold <i>both</div> tail", "unclosed\n\npara bold both\n\ntail"},
        {"<h1>Title</h1>text<ul><li>one<li>two</ul>", "Title\ntext\none\ntwo"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseHtmlPage(QByteArray(c.html)).text, QString::fromUtf8(c.text)) << c.html;
}

TEST(HtmlPageTest, LinksInDocumentOrderWithResolvedAddresses) {
    // Four anchors go in and three links come out, because the one without href leads nowhere.
    // Addresses resolve against the page: "rel?a=1" takes the place of "find" and drops the old
    // query.
    const HtmlPage page = parseHtmlPage(
        "<a href='/title/1/'>  First\n title </a><p><a name=anchor>no href</a>"
        "<a href=\"http://other.example/x\"><b>Second</b> one</a><a href='rel?a=1'>more "
        "&raquo;</a>",
        QUrl(u"http://host.example/find?q=x"_s));
    ASSERT_EQ(page.links.size(), 3);
    EXPECT_EQ(page.links[0].text, u"First title"_s);
    EXPECT_EQ(page.links[0].url, QUrl(u"http://host.example/title/1/"_s));
    EXPECT_EQ(page.links[1].text, u"Second one"_s);
    EXPECT_EQ(page.links[1].url, QUrl(u"http://other.example/x"_s));
    EXPECT_EQ(page.links[2].text, u"more \u00bb"_s);
    EXPECT_EQ(page.links[2].url, QUrl(u"http://host.example/rel?a=1"_s));
}

TEST(HtmlPageTest, DecodesByTheDeclaredCharset) {
    // The bytes e9 and bb are é and » in ISO-8859-1 but not valid UTF-8 here, so the right text
    // shows that the header or the meta tag was obeyed. With neither, the last case reads as
    // UTF-8.
    const QByteArray latin1 = "<p>Caf\xe9 more \xbb</p>";
    EXPECT_EQ(parseHtmlPage(latin1, {}, "text/html; charset=ISO-8859-1").text,
              u"Caf\u00e9 more \u00bb"_s);
    EXPECT_EQ(parseHtmlPage("<meta charset=\"iso-8859-1\">" + latin1).text,
              u"Caf\u00e9 more \u00bb"_s);
    EXPECT_EQ(parseHtmlPage("<p>Caf\xc3\xa9</p>").text, u"Caf\u00e9"_s);
}

TEST(HtmlPageTest, SurvivesHostilePages) {
    // Deep nesting, a large page, binary junk and broken markup: parsed, no crash.
    // Nesting as deep as pages go is read; far deeper reads as empty rather than taking
    // minutes to parse.
    EXPECT_EQ(parseHtmlPage(QByteArray("<div>").repeated(900) + "deep").text, u"deep"_s);
    // Past the depth limit the whole page is given up, text and links alike, instead of being read
    // in part.
    EXPECT_EQ(parseHtmlPage(QByteArray("<div>").repeated(1000000) + "deep").text, QString());
    EXPECT_EQ(parseHtmlPage(QByteArray("<span><a href=x>").repeated(400)).links.size(), 400);
    EXPECT_TRUE(parseHtmlPage(QByteArray("<a href=x><span>").repeated(200000)).links.isEmpty());
    QByteArray large;
    for (int i = 0; i < 100000; ++i)
        large += "<tr><td>cell " + QByteArray::number(i) + "</td><td><a href=/t>x</a></td>";
    // Long is not the same as deep: HTML closes an open row when the next one begins, so these
    // rows lie side by side and all their links are kept.
    EXPECT_EQ(parseHtmlPage("<table>" + large).links.size(), 100000);
    QByteArray binary(4096, '\0');
    // Looks random but is the same in each run: i = 1 gives 7919 & 0xff = 239, and as that is odd,
    // every 256 bytes in a row hold each value once.
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char((i * 7919) & 0xff);
    parseHtmlPage(binary);
    parseHtmlPage("<<<>>><a href=\"unterminated <table><td></tr></html></body><p");
}

TEST(MovieLookupTextTest, TitleAndQuery) {
    // The known endings go wherever they stand and in either case, not just at the end: both
    // "A.MPG" and "Film.mpg.AVI" lose theirs. An ending that is not listed, such as .mkv, stays in
    // the title.
    EXPECT_EQ(movieTitleFromStatus(u"movie.avi.avi"_s), u"movie"_s);
    EXPECT_EQ(movieTitleFromStatus(u"A.MPG Film.mpg.AVI"_s), u"A Film"_s);
    EXPECT_EQ(movieTitleFromStatus(u"clip.mkv"_s), u"clip.mkv"_s);
    EXPECT_EQ(movieSearchQuery(u"Star Wars"_s), u"tt=on;mx=20;q=Star%20Wars"_s);
    // Characters that would end the query or add parameters stay part of the text.
    EXPECT_EQ(movieSearchQuery(u"A&B #1"_s), u"tt=on;mx=20;q=A%26B%20%231"_s);
}

TEST(MovieLookupTextTest, SearchResultsLieBetweenMoreAndMoreTitles) {
    const auto links = [](std::initializer_list<const char *> texts) {
        QList<HtmlPage::Link> list;
        for (const char *text : texts)
            list.append({QString::fromUtf8(text), QUrl(u"http://h/"_s + QString::fromUtf8(text))});
        return list;
    };
    const auto texts = [](const QList<HtmlPage::Link> &list) {
        QStringList out;
        for (const auto &link : list)
            out.append(link.text);
        return out;
    };
    // Links count from "more »" up to "more titles"; Home lies before and C behind. Without the
    // opening marker nothing is taken, even if titles are there.
    EXPECT_EQ(
        texts(movieSearchResults(links({"Home", "more \u00bb", "A", "B", "more titles", "C"}))),
        (QStringList{u"A"_s, u"B"_s}));
    EXPECT_EQ(texts(movieSearchResults(links({"A", "B", "more titles"}))), QStringList());
    // Collecting starts again after a second "more »".
    EXPECT_EQ(texts(movieSearchResults(
                  links({"more \u00bb", "A", "more titles", "X", "more \u00bb", "B"}))),
              (QStringList{u"A"_s, u"B"_s}));
}

TEST(MovieLookupTextTest, YearFollowsAnOccurrenceOfTheTitle) {
    // The bracketed year has to follow the title directly. An occurrence with something else there
    // is passed over and the search goes on, so "(TV)" does not hide 1977. A year before the title
    // or without its closing bracket gives an empty text.
    const struct {
        const char *text;
        const char *title;
        const char *year;
    } cases[] = {
        {"Star Wars (1977)", "Star Wars", "1977"},
        {"Star Wars (TV)\nmore\nStar Wars (1977)", "Star Wars", "1977"},
        {"Star Wars: nothing here", "Star Wars", ""},
        {"Other (1999)", "Star Wars", ""},
        {"(1950) Star Wars", "Star Wars", ""},
        {"Star Wars (1977", "Star Wars", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(movieYear(QString::fromUtf8(c.text), QString::fromUtf8(c.title)),
                  QString::fromUtf8(c.year))
            << c.text;
}

TEST(MovieLookupTextTest, DetailsMarkersAndCleanUps) {
    const QString text = u"Star Wars (1977)\n"
                         "Genre: Old (more)\n"
                         "Genre: Action / Adventure (more)\n"
                         "User Rating: 8.8/10 (more)\n"
                         "Plot Outline: Luke trains. (more) (view trailer)\n"
                         " Country: not at the start\n"
                         "Country: USA\n"
                         "Cast overview, first billed only:\n"
                         "Mark Hamill\t...\tLuke Skywalker\n"
                         "Harrison Ford\t...\tHan Solo\n"
                         "  (more)\n"
                         "Never cast\n"_s;
    const MovieDetails d = parseMovieDetails(text, u"Star Wars"_s);
    EXPECT_EQ(d.year, u"1977"_s);
    // The later of the two Genre lines wins. Only the word "(more)" is cut, so the blank before it
    // stays; the plot loses two such notes and keeps two blanks.
    EXPECT_EQ(d.genre, u"Action / Adventure "_s);
    EXPECT_EQ(d.rating, u"8.8/10 "_s);
    EXPECT_EQ(d.plot, u"Luke trains.  "_s);
    EXPECT_EQ(d.country, u"USA"_s);
    // Names start on the line after the heading and stop at "(more)", indented or not, so the last
    // line is left out.
    EXPECT_EQ(d.cast, (QStringList{u"Mark Hamill\t...\tLuke Skywalker"_s,
                                   u"Harrison Ford\t...\tHan Solo"_s}));
    for (const char *stop : {"(more)", "", " ", "  (more)"}) {
        const MovieDetails cast = parseMovieDetails(
            u"Cast overview, x\nOne\n"_s + QString::fromUtf8(stop) + u"\nTwo"_s, {});
        EXPECT_EQ(cast.cast, QStringList{u"One"_s}) << '"' << stop << '"';
    }
    EXPECT_EQ(parseMovieDetails(u"Cast overview, x\nOne\nTwo"_s, {}).cast,
              (QStringList{u"One"_s, u"Two"_s}));
    const MovieDetails empty = parseMovieDetails(u"nothing to see"_s, u"Star Wars"_s);
    EXPECT_TRUE(empty.year.isEmpty() && empty.country.isEmpty() && empty.cast.isEmpty());
}

// The lookup against a local web server with fixture pages, through the window's own tab.
class MovieLookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The server listens first, since its host setting and the full link in searchPage() carry
        // the address it listens on. That setting in the registry is what sends the lookup here.
        ASSERT_TRUE(server.listen());
        setWebSetting(*registry, kMovieDatabaseHostValue, server.hostSetting());
        server.setPage(u"/find"_s, searchPage());
        server.setPage(u"/title/tt0076759/"_s,
                       "<html><body><h1>Star Wars <small>(1977)</small></h1>"
                       "<div><b>Country:</b> <a href=/c>USA</a></div></body></html>");
        server.setPage(u"/title/tt0080684/"_s, detailsPage());
        // The title is asked for through the callback, so a test opens another file just by
        // assigning to title.
        form5.attach({&dialogs, registry.get(), &network, &form20, [this] { return title; },
                      [] { return QString(); }, [] { return QString(); }, [] { return 0; }});
    }

    // The link written by the script is a decoy: taken for real, its "more »" would put Home on
    // the list. The third title has a full address and the others only paths, so both kinds have
    // to resolve. Home and Other lie outside the markers.
    QByteArray searchPage() const {
        return "<html><head><title>IMDb Search</title><script>document.write('<a href=x>more "
               "&raquo;</a>')</script></head><body><a href=\"/\">Home</a>"
               "<p>Popular Titles <a href=\"/find?s=tt\">more &raquo;</a></p><table>"
               "<tr><td>1.</td><td><a href=\"/title/tt0076759/\">Star Wars</a> (1977)</td></tr>"
               "<tr><td>2.</td><td><a href=\"/title/tt0080684/\">Star Wars: Episode V</a>"
               " (1980)</td></tr><tr><td>3.</td><td><a href=\"" +
               server.url(u"/title/tt0086190/"_s).toUtf8() +
               "\">Star Wars: Episode VI</a></td></tr></table>"
               "<a href=\"/find?s=more\">more titles</a><a href=\"/x\">Other</a></body></html>";
    }

    // Each div starts a line, which puts "Genre:" and the other labels where the parser looks for
    // them. "(more)" after the cast table keeps "Trivia" out of the cast.
    static QByteArray detailsPage() {
        return "<html><body><h1>Star Wars: Episode V <span>(1980)</span></h1>"
               "<div class=info><b>Genre:</b> <a href=/g>Action</a> / <a href=/g>Adventure</a> "
               "<a href=/g>(more)</a></div>"
               "<div class=info><b>User Rating:</b> <b>8.8/10</b> (100 votes) "
               "<a href=/r>(more)</a></div>"
               "<div class=info><b>Plot Outline:</b> Luke trains. <a href=/p>(more)</a> "
               "<a href=/t>(view trailer)</a></div>"
               "<div class=info><b>Country:</b> <a href=/c>USA</a></div>"
               "<div><b>Cast overview, first billed only:</b><table>"
               "<tr><td>Mark Hamill</td><td>...</td><td>Luke Skywalker</td></tr>"
               "<tr><td>Harrison Ford</td><td>...</td><td>Han Solo</td></tr></table>"
               "<a href=/fc>(more)</a></div><p>Trivia</p></body></html>";
    }

    QString status() const { return form5.MovieStatus->text(); }

    // Declared in order of need: members are destroyed last to first, so the forms go while the
    // network, dialogs, registry and server they use still exist.
    test::HttpServer server;
    std::unique_ptr<RegistryStore> registry = RegistryStore::openInMemory();
    ScriptedDialogService dialogs;
    QNetworkAccessManager network;
    TForm20 form20;
    TForm5 form5;
    QString title = u"Star Wars.avi"_s;
};

TEST_F(MovieLookupTest, ManualQueryListsTheTitlesAndFillsTheChosenDetails) {
    // An old value shows that the boxes are emptied as soon as a query starts, before any answer.
    form5.YearEdit->setText(u"old"_s);
    form5.SearchEdit->setText(u"Star Wars"_s);
    form5.Button5Click();
    EXPECT_TRUE(form5.YearEdit->text().isEmpty());
    EXPECT_EQ(status(), u"Contacting IMDb.com, please wait..."_s);
    ASSERT_TRUE(test::waitFor([&] { return form20.isVisible(); }));
    // The window is modal, yet the wait above returned, so showing it does not block; Button1Click
    // carries the choice on.
    EXPECT_TRUE(form20.isModal());
    EXPECT_EQ(server.requests(), QStringList{u"/find?tt=on;mx=20;q=Star%20Wars"_s});
    EXPECT_EQ(status(), u"Connection established..."_s);
    ASSERT_EQ(form20.entryCount(), 3);
    EXPECT_EQ(form20.ListBox1->item(0)->text(), u"Star Wars"_s);
    EXPECT_EQ(form20.ListBox1->item(1)->text(), u"Star Wars: Episode V"_s);
    EXPECT_EQ(form20.ListBox1->item(2)->text(), u"Star Wars: Episode VI"_s);
    EXPECT_EQ(form20.ListBox2->item(1)->text(), server.url(u"/title/tt0080684/"_s));
    EXPECT_FALSE(form20.ListBox2->isVisible());

    form20.select(1);
    // The hidden list holds the address for the title in the same row. The two have to move
    // together, or the page fetched would belong to another title.
    EXPECT_EQ(form20.ListBox2->currentRow(), 1);
    form20.Button1Click();
    EXPECT_FALSE(form20.isVisible());
    EXPECT_EQ(status(), u"Downloading data, please wait..."_s);
    // No cast is there until the details page has been read, so text in it marks the end of the
    // second request.
    ASSERT_TRUE(test::waitFor([&] { return !form5.CastMemo->toPlainText().isEmpty(); }));
    EXPECT_EQ(status(), u"Data received..."_s);
    EXPECT_EQ(form5.YearEdit->text(), u"1980"_s);
    EXPECT_EQ(form5.CountryEdit->text(), u"USA"_s);
    EXPECT_EQ(form5.GenreEdit->text(), u"Action / Adventure "_s);
    EXPECT_EQ(form5.RatingEdit->text(), u"8.8/10 (100 votes) "_s);
    EXPECT_EQ(form5.PlotMemo->toPlainText(), u"Luke trains.  "_s);
    EXPECT_EQ(form5.CastMemo->toPlainText(),
              u"Mark Hamill\t...\tLuke Skywalker\nHarrison Ford\t...\tHan Solo"_s);
    EXPECT_TRUE(dialogs.messages().isEmpty());

    form5.ClearAll();
    for (QLineEdit *box :
         {form5.SearchEdit, form5.YearEdit, form5.CountryEdit, form5.GenreEdit, form5.RatingEdit})
        EXPECT_TRUE(box->text().isEmpty());
    EXPECT_TRUE(form5.PlotMemo->toPlainText().isEmpty());
    EXPECT_TRUE(form5.CastMemo->toPlainText().isEmpty());
}

TEST_F(MovieLookupTest, AutomaticQueryRunsOncePerTitleAndChoosesTheFirstMatch) {
    form5.TriggerIMDB(); // box unticked: nothing
    EXPECT_TRUE(form5.SearchEdit->text().isEmpty());
    form5.setAutomaticQuery(true);
    form5.TriggerIMDB();
    EXPECT_EQ(form5.SearchEdit->text(), u"Star Wars"_s);
    ASSERT_TRUE(test::waitFor([&] { return form5.YearEdit->text() == u"1977"_s; }));
    EXPECT_EQ(form5.CountryEdit->text(), u"USA"_s);
    EXPECT_EQ(server.requests(),
              (QStringList{u"/find?tt=on;mx=20;q=Star%20Wars"_s, u"/title/tt0076759/"_s}));

    form5.ClearAll();
    form5.TriggerIMDB(); // the same file opened again
    // ClearAll empties the boxes but does not forget which title was asked for last: the search
    // text comes back, the request does not.
    EXPECT_EQ(form5.SearchEdit->text(), u"Star Wars"_s);
    QCoreApplication::processEvents();
    EXPECT_EQ(server.requestCount(u"/find"_s), 1);
    EXPECT_EQ(form5.movieLookup()->pending(), MovieLookup::Request::None);

    title = u"Alien.mpg"_s;
    form5.TriggerIMDB();
    EXPECT_TRUE(test::waitFor([&] { return server.requestCount(u"/find"_s) == 2; }));
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(MovieLookupTest, SearchWithoutMoreLinkOffersNothing) {
    server.setPage(u"/find"_s, "<html><body><a href=/title/1/>Star Wars</a> "
                               "<a href=/x>more titles</a></body></html>");
    form5.SearchEdit->setText(u"Star Wars"_s);
    form5.Button5Click();
    ASSERT_TRUE(test::waitFor([&] { return form20.isVisible(); }));
    EXPECT_EQ(form20.entryCount(), 0);
    // With nothing selected the window complains and stays open until Button2Click closes it.
    form20.Button1Click();
    EXPECT_EQ(dialogs.messageTexts(), QStringList{u"No entry selected..."_s});
    EXPECT_TRUE(form20.isVisible());
    form20.Button2Click();
    EXPECT_FALSE(form20.isVisible());

    // Automatic: no box at all, and nothing is fetched after the search.
    dialogs.clear();
    form5.setAutomaticQuery(true);
    // Connected before the trigger, so the signal cannot slip by. The manual search above does not
    // count as having asked for this title already: /find is requested a second time.
    QSignalSpy handled(form5.movieLookup(), &MovieLookup::pageHandled);
    form5.TriggerIMDB();
    ASSERT_TRUE(handled.wait(5000));
    EXPECT_EQ(server.requestCount(u"/find"_s), 2);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(MovieLookupTest, BrokenAndHugePagesLeaveTheFieldsEmpty) {
    const QByteArray huge = "<p>" + QByteArray(6 * 1024 * 1024, 'x');
    // The length is given because the page starts with a zero byte, where a C string would end.
    const QByteArray pages[] = {huge, QByteArray("\x00\xff\xfe<a href=", 9),
                                "<a href=/title/1/>more &raquo;</a><a href=/title/tt0080684/>"
                                "<table><td>Broken"};
    for (const QByteArray &page : pages) {
        server.setPage(u"/find"_s, page);
        // Hidden again each time, so the wait can only be met by the window of the current page.
        form20.hide();
        form5.SearchEdit->setText(u"Star Wars"_s);
        form5.Button5Click();
        ASSERT_TRUE(test::waitFor([&] { return form20.isVisible(); }));
        EXPECT_LE(form20.entryCount(), 1);
    }
    // The last one still names a details page; broken markup there is read as far as it goes.
    form20.selectFirst();
    form20.Button1Click();
    ASSERT_TRUE(test::waitFor([&] { return status() == u"Data received..."_s; }));
    EXPECT_EQ(form5.CountryEdit->text(), u"USA"_s);
}

TEST_F(MovieLookupTest, LinksToOtherSchemesAreNotFollowed) {
    // The file address between the markers is listed like a title, but choosing it must start no
    // request.
    server.setPage(u"/find"_s, "<a href=/a>more &raquo;</a><a href=\"file:///etc/passwd\">Local"
                               "</a><a href=/b>more titles</a>");
    form5.SearchEdit->setText(u"x"_s);
    form5.Button5Click();
    ASSERT_TRUE(test::waitFor([&] { return form20.isVisible(); }));
    ASSERT_EQ(form20.entryCount(), 1);
    form20.selectFirst();
    form20.Button1Click();
    // The server would not see a local file being read, so the idle state is the check that tells;
    // the search is the one request it got.
    EXPECT_EQ(form5.movieLookup()->pending(), MovieLookup::Request::None);
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(MovieLookupTest, WithoutAHostNothingIsFetched) {
    // Takes back the value written by SetUp. An unset host switches the lookup off, with a note
    // and no request, rather than falling back to some default.
    ASSERT_TRUE(DeleteRegValue(*registry, Hive::CurrentUser,
                               u"Software\\Marlowen\\ZUVPlayer\\MovieDatabaseHost"_s));
    form5.SearchEdit->setText(u"Star Wars"_s);
    form5.Button5Click();
    EXPECT_EQ(status(), u"No movie database host is set; the lookup is switched off."_s);
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(form20.isVisible());
}

TEST(PageFetcherTest, CutsOffPagesAboveTheLimitAndReportsFailures) {
    test::HttpServer server;
    ASSERT_TRUE(server.listen());
    server.setPage(u"/big"_s, QByteArray(200000, 'a'));
    server.setPage(u"/small"_s, "hello");
    QNetworkAccessManager network;
    PageFetcher fetcher(&network);
    fetcher.setMaxBytes(100000);
    QList<PageFetcher::Result> results;
    QObject::connect(&fetcher, &PageFetcher::finished,
                     [&](const PageFetcher::Result &r) { results.append(r); });
    for (const char *path : {"/big", "/small", "/missing"}) {
        fetcher.get(QUrl(server.url(QString::fromLatin1(path))));
        // One at a time, because a new request replaces the one still running.
        ASSERT_TRUE(test::waitFor([&] { return !fetcher.busy(); }));
    }
    ASSERT_EQ(results.size(), 3);
    EXPECT_FALSE(results[0].ok);
    // A page above the limit hands over nothing, not even its first part, while the answer for the
    // missing page below counts as failed but keeps its body.
    EXPECT_TRUE(results[0].body.isEmpty());
    EXPECT_TRUE(results[1].ok);
    EXPECT_EQ(results[1].body, "hello");
    EXPECT_FALSE(results[2].ok);
    EXPECT_TRUE(results[2].body.contains("Not Found"));

    // A second request replaces the first: only its answer arrives.
    results.clear();
    fetcher.get(QUrl(server.url(u"/big"_s)));
    fetcher.get(QUrl(server.url(u"/small"_s)));
    ASSERT_TRUE(test::waitFor([&] { return !fetcher.busy(); }));
    QCoreApplication::processEvents();
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0].body, "hello");
}

TEST(WebAddressTest, HostSettingForms) {
    // A host without a scheme gets http, a closing slash does not double, and a base path is kept.
    // Blanks, nothing, or a scheme such as ftp or file give an empty address.
    const struct {
        const char *host;
        const char *url;
    } cases[] = {
        {"www.example.com", "http://www.example.com/find?q"},
        {"www.example.com:8080/", "http://www.example.com:8080/find?q"},
        {"https://example.com/base/", "https://example.com/base/find?q"},
        {"  ", ""},
        {"", ""},
        {"ftp://example.com", ""},
        {"file:///etc", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(webAddress(QString::fromLatin1(c.host), u"/find"_s, u"q"_s).toString(),
                  QString::fromLatin1(c.url))
            << c.host;
}

} // namespace
} // namespace zuv
