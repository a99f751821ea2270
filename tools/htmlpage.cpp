#include "tools/htmlpage.h"

#include <QStringDecoder>

#include <gumbo.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <vector>

namespace zuv {

namespace {

struct GumboOutputFree {
    void operator()(GumboOutput *output) const {
        if (output)
            gumbo_destroy_output(&kGumboDefaultOptions, output);
    }
};

bool isAsciiBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\r') || c == QLatin1Char('\f');
}

// White-space: normal turns every run of blanks and line ends into one space.
QString collapseBlanks(const QString &text) {
    QString out;
    out.reserve(text.size());
    bool inBlank = false;
    for (const QChar c : text) {
        if (isAsciiBlank(c)) {
            if (!inBlank)
                out += QLatin1Char(' ');
            inBlank = true;
        } else {
            out += c;
            inBlank = false;
        }
    }
    return out;
}

bool isHidden(GumboTag tag) {
    switch (tag) {
    case GUMBO_TAG_HEAD:
    case GUMBO_TAG_TITLE:
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_TEMPLATE:
    case GUMBO_TAG_NOSCRIPT:
    case GUMBO_TAG_META:
    case GUMBO_TAG_LINK:
    case GUMBO_TAG_BASE:
    case GUMBO_TAG_TEXTAREA:
    case GUMBO_TAG_SELECT:
    case GUMBO_TAG_OBJECT:
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_DATALIST:
    case GUMBO_TAG_RP:
        return true;
    default:
        return false;
    }
}

// Line breaks a block asks for around itself; 0 for inline content.
int blockBreaks(GumboTag tag) {
    switch (tag) {
    case GUMBO_TAG_P:
        return 2;
    case GUMBO_TAG_ADDRESS:
    case GUMBO_TAG_ARTICLE:
    case GUMBO_TAG_ASIDE:
    case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_CAPTION:
    case GUMBO_TAG_CENTER:
    case GUMBO_TAG_DD:
    case GUMBO_TAG_DETAILS:
    case GUMBO_TAG_DIR:
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_DL:
    case GUMBO_TAG_DT:
    case GUMBO_TAG_FIELDSET:
    case GUMBO_TAG_FIGCAPTION:
    case GUMBO_TAG_FIGURE:
    case GUMBO_TAG_FOOTER:
    case GUMBO_TAG_FORM:
    case GUMBO_TAG_H1:
    case GUMBO_TAG_H2:
    case GUMBO_TAG_H3:
    case GUMBO_TAG_H4:
    case GUMBO_TAG_H5:
    case GUMBO_TAG_H6:
    case GUMBO_TAG_HEADER:
    case GUMBO_TAG_HGROUP:
    case GUMBO_TAG_HR:
    case GUMBO_TAG_LEGEND:
    case GUMBO_TAG_LI:
    case GUMBO_TAG_LISTING:
    case GUMBO_TAG_MAIN:
    case GUMBO_TAG_MENU:
    case GUMBO_TAG_NAV:
    case GUMBO_TAG_OL:
    case GUMBO_TAG_PLAINTEXT:
    case GUMBO_TAG_PRE:
    case GUMBO_TAG_SECTION:
    case GUMBO_TAG_SUMMARY:
    case GUMBO_TAG_TABLE:
    case GUMBO_TAG_UL:
    case GUMBO_TAG_XMP:
        return 1;
    default:
        return 0;
    }
}

bool keepsBlanks(GumboTag tag) {
    return tag == GUMBO_TAG_PRE || tag == GUMBO_TAG_LISTING || tag == GUMBO_TAG_PLAINTEXT ||
           tag == GUMBO_TAG_XMP;
}

bool isElement(const GumboNode *node, GumboTag tag) {
    return node && node->type == GUMBO_NODE_ELEMENT && node->v.element.tag == tag;
}

// True when an element sibling after node has one of the tags.
bool followedBy(const GumboNode *node, std::initializer_list<GumboTag> tags) {
    const GumboNode *parent = node->parent;
    if (!parent || (parent->type != GUMBO_NODE_ELEMENT && parent->type != GUMBO_NODE_DOCUMENT))
        return false;
    const GumboVector &children = parent->type == GUMBO_NODE_ELEMENT ? parent->v.element.children
                                                                     : parent->v.document.children;
    for (unsigned i = node->index_within_parent + 1; i < children.length; ++i) {
        const auto *sibling = static_cast<const GumboNode *>(children.data[i]);
        if (sibling->type == GUMBO_NODE_ELEMENT &&
            std::find(tags.begin(), tags.end(), sibling->v.element.tag) != tags.end())
            return true;
    }
    return false;
}

bool isLastRow(const GumboNode *row) {
    if (followedBy(row, {GUMBO_TAG_TR}))
        return false;
    const GumboNode *section = row->parent;
    if (isElement(section, GUMBO_TAG_TBODY) || isElement(section, GUMBO_TAG_THEAD) ||
        isElement(section, GUMBO_TAG_TFOOT))
        return !followedBy(section,
                           {GUMBO_TAG_TBODY, GUMBO_TAG_THEAD, GUMBO_TAG_TFOOT, GUMBO_TAG_TR});
    return true;
}

// Builds inner text: blank collapsing across inline content, required line breaks merged.
class TextBuilder {
public:
    void text(const QString &chunk, bool keepBlanks) {
        QString piece = keepBlanks ? chunk : collapseBlanks(chunk);
        if (piece.isEmpty())
            return;
        flushBreaks();
        if (!keepBlanks && piece.startsWith(QLatin1Char(' ')) && atLineStartOrBlank())
            piece.remove(0, 1);
        m_out += piece;
    }
    void literal(QChar c) {
        flushBreaks();
        trimTrailingSpaces();
        m_out += c;
    }
    void requireBreaks(int count) { m_pending = std::max(m_pending, count); }
    QString finish() {
        trimTrailingSpaces();
        return m_out;
    }

private:
    void flushBreaks() {
        if (m_pending > 0 && !m_out.isEmpty()) {
            trimTrailingSpaces();
            m_out += QString(m_pending, QLatin1Char('\n'));
        }
        m_pending = 0;
    }
    bool atLineStartOrBlank() const {
        if (m_out.isEmpty())
            return true;
        const QChar last = m_out.back();
        return last == QLatin1Char(' ') || last == QLatin1Char('\n') || last == QLatin1Char('\t');
    }
    void trimTrailingSpaces() {
        while (m_out.endsWith(QLatin1Char(' ')))
            m_out.chop(1);
    }

    QString m_out;
    int m_pending = 0;
};

QString utf8(const char *text) {
    return text ? QString::fromUtf8(text) : QString();
}

// Walks the tree without recursion: pages may nest elements arbitrarily deep.
void walk(const GumboNode *root, const QUrl &pageUrl, HtmlPage &page) {
    TextBuilder builder;
    struct Frame {
        const GumboNode *node;
        unsigned next = 0;
        int linkIndex = -1; // link whose text this element collects
        std::unique_ptr<TextBuilder> linkText;
    };
    std::vector<Frame> stack;
    int keepBlanksDepth = 0;
    std::vector<TextBuilder *> linkBuilders;

    const auto enter = [&](const GumboNode *node) -> bool {
        if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_CDATA ||
            node->type == GUMBO_NODE_WHITESPACE) {
            const QString text = utf8(node->v.text.text);
            builder.text(text, keepBlanksDepth > 0);
            for (TextBuilder *link : linkBuilders)
                link->text(text, false);
            return false;
        }
        if (node->type != GUMBO_NODE_ELEMENT)
            return false;
        const GumboTag tag = node->v.element.tag;
        if (isHidden(tag))
            return false;
        if (tag == GUMBO_TAG_BR) {
            builder.literal(QLatin1Char('\n'));
            for (TextBuilder *link : linkBuilders)
                link->text(QStringLiteral(" "), false);
            return false;
        }
        builder.requireBreaks(blockBreaks(tag));
        Frame frame{node, 0, -1, nullptr};
        if ((tag == GUMBO_TAG_A || tag == GUMBO_TAG_AREA)) {
            if (const GumboAttribute *href =
                    gumbo_get_attribute(&node->v.element.attributes, "href")) {
                QUrl url(utf8(href->value).trimmed());
                if (pageUrl.isValid())
                    url = pageUrl.resolved(url);
                page.links.append({QString(), url});
                frame.linkIndex = int(page.links.size()) - 1;
                frame.linkText = std::make_unique<TextBuilder>();
                linkBuilders.push_back(frame.linkText.get());
            }
        }
        if (keepsBlanks(tag))
            ++keepBlanksDepth;
        stack.push_back(std::move(frame));
        return true;
    };
    const auto leave = [&](Frame &frame) {
        const GumboNode *node = frame.node;
        const GumboTag tag = node->v.element.tag;
        if (keepsBlanks(tag))
            --keepBlanksDepth;
        if (frame.linkText) {
            page.links[frame.linkIndex].text = frame.linkText->finish().trimmed();
            linkBuilders.pop_back();
        }
        if ((tag == GUMBO_TAG_TD || tag == GUMBO_TAG_TH) &&
            followedBy(node, {GUMBO_TAG_TD, GUMBO_TAG_TH}))
            builder.literal(QLatin1Char('\t'));
        else if (tag == GUMBO_TAG_TR && !isLastRow(node))
            builder.literal(QLatin1Char('\n'));
        builder.requireBreaks(blockBreaks(tag));
    };

    if (!root || !enter(root)) {
        page.text = builder.finish();
        return;
    }
    while (!stack.empty()) {
        Frame &top = stack.back();
        const GumboVector &children = top.node->v.element.children;
        if (top.next < children.length) {
            const auto *child = static_cast<const GumboNode *>(children.data[top.next++]);
            enter(child); // may push and invalidate top
            continue;
        }
        leave(top);
        stack.pop_back();
    }
    page.text = builder.finish();
}

QString decodeBody(const QByteArray &body, const QByteArray &contentType) {
    const qsizetype at = contentType.toLower().indexOf("charset=");
    if (at >= 0) {
        QByteArray name = contentType.mid(at + 8).trimmed();
        if (const qsizetype end = name.indexOf(';'); end >= 0)
            name.truncate(end);
        name.replace('"', QByteArray()).replace('\'', QByteArray());
        QStringDecoder decoder(name.trimmed().constData());
        if (decoder.isValid())
            return decoder.decode(body);
    }
    QStringDecoder decoder = QStringDecoder::decoderForHtml(body);
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    return decoder.decode(body);
}

// The HTML5 tree builder checks the stack of open elements for every tag, so pages nested
// thousands deep take minutes to parse. Real pages stay far below this depth.
constexpr int kMaxNesting = 1000;

bool closesItself(QByteArrayView name) {
    static const char *const names[] = {
        "area", "base",   "br",     "col",      "embed", "hr",    "img",   "input",    "link",
        "meta", "param",  "source", "track",    "wbr",   "p",     "li",    "td",       "th",
        "tr",   "option", "dt",     "dd",       "tbody", "thead", "tfoot", "colgroup", "optgroup",
        "rb",   "rt",     "rp",     "!doctype", "frame", "keygen"};
    for (const char *entry : names)
        if (name.compare(QByteArrayView(entry), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A quick scan of the tags: the deepest nesting the page could open.
bool nestedTooDeep(const QByteArray &html) {
    int depth = 0;
    const qsizetype size = html.size();
    for (qsizetype at = html.indexOf('<'); at >= 0 && at + 1 < size;
         at = html.indexOf('<', at + 1)) {
        const bool end = html.at(at + 1) == '/';
        qsizetype nameStart = at + (end ? 2 : 1);
        qsizetype nameEnd = nameStart;
        while (nameEnd < size && (std::isalnum(uchar(html.at(nameEnd))) || html.at(nameEnd) == '!'))
            ++nameEnd;
        if (nameEnd == nameStart)
            continue;
        const QByteArrayView name(html.constData() + nameStart, nameEnd - nameStart);
        if (closesItself(name))
            continue;
        qsizetype close = html.indexOf('>', nameEnd);
        if (!end && close > 0 && html.at(close - 1) == '/')
            continue; // <tag/>
        depth += end ? -1 : 1;
        depth = std::max(depth, 0);
        if (depth > kMaxNesting)
            return true;
    }
    return false;
}

} // namespace

HtmlPage parseHtmlPage(const QByteArray &body, const QUrl &pageUrl, const QByteArray &contentType) {
    HtmlPage page;
    const QByteArray utf8Body = decodeBody(body, contentType).toUtf8();
    if (nestedTooDeep(utf8Body))
        return page;
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0; // broken pages would otherwise fill memory with error records
    const std::unique_ptr<GumboOutput, GumboOutputFree> output(
        gumbo_parse_with_options(&options, utf8Body.constData(), size_t(utf8Body.size())));
    if (!output)
        return page;
    walk(output->root, pageUrl, page);
    return page;
}

} // namespace zuv
