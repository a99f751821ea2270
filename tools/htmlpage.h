#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

namespace zuv {

// What the lookups read of a web page: its links in document order and its visible text.
struct HtmlPage {
    struct Link {
        QString text; // the link's visible text, blanks collapsed and trimmed
        QUrl url;     // the address resolved against the page's own
    };
    QList<Link> links;
    // The document element's inner text as a browser gives it: hidden parts left out, blanks
    // collapsed, line breaks at blocks and <br>, a blank line around paragraphs, cells of a
    // table row separated by tabs.
    QString text;
};

// Parses the page with the HTML5 algorithm (malformed input is repaired the way browsers do).
// A page nested thousands of elements deep reads as empty: parsing it would take minutes.
// The body is decoded by the charset of contentType, then of the page itself, else UTF-8.
HtmlPage parseHtmlPage(const QByteArray &body, const QUrl &pageUrl = {},
                       const QByteArray &contentType = {});

} // namespace zuv
