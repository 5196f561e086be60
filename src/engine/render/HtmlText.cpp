/*
 * Turns a text field's contents into paragraphs of styled runs. plainParagraphs splits plain text
 * at line breaks, and each line becomes one run in the base style. htmlParagraphs scans for '<'
 * and '>' and feeds an HtmlBuilder the text between tags and each parsed tag. The builder keeps a
 * stack of run styles, pushed by b, i, u and font and popped by their closing tags, and a
 * paragraph being filled, which br, p, li and line breaks in text close. Entities are decoded in
 * text and attribute values, and sizes, margins and spacing given in pixels are stored times 20.
 */
#include "engine/render/HtmlText.h"

#include <QHash>

namespace yx::render::detail {

namespace {

// Replaces named and numeric entities. An '&' with no ';' within ten characters, an unknown name
// or an unparsable number stays as text. For example, "a&lt;b" becomes "a<b" and "&#65;" becomes
// "A".
QString decodeEntities(const QString& s) {
    if (!s.contains('&'))
        return s;
    static const QHash<QString, QString> named{{"lt", "<"},   {"gt", ">"},   {"amp", "&"},
                                               {"quot", "\""}, {"apos", "'"},
                                               {"nbsp", QString(QChar(0xA0))}};
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        // Only an '&' looks for a ';'. Every other character gets -1 and is copied as it is.
        const qsizetype semi = s[i] == '&' ? s.indexOf(';', i) : -1;
        if (semi < 0 || semi - i > 10) {
            out += s[i];
            continue;
        }
        const QString name = s.mid(i + 1, semi - i - 1);
        bool ok = false;
        if (name.startsWith("#x") || name.startsWith("#X")) {
            const uint code = name.mid(2).toUInt(&ok, 16);
            if (ok)
                out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
        } else if (name.startsWith('#')) {
            const uint code = name.mid(1).toUInt(&ok, 10);
            if (ok)
                out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
        } else if (named.contains(name)) {
            out += named.value(name);
            ok = true;
        }
        // On success the scan resumes after the ';'. Otherwise only the '&' is copied, and the
        // characters after it are scanned as ordinary text.
        if (ok)
            i = semi;
        else
            out += s[i];
    }
    return out;
}

struct Tag {
    QString name; // lower case, without '/'
    bool closing = false;
    QHash<QString, QString> attrs; // lower-case names
};

// The body holds an optional leading '/', then the name up to a space or '/', then key=value pairs
// with quoted or bare values. An unclosed quote takes the rest of the body, and a key without '='
// gets an empty value.
Tag parseTag(const QString& body) {
    Tag t;
    qsizetype i = 0;
    const qsizetype n = body.size();
    auto skipSpace = [&] {
        while (i < n && body[i].isSpace())
            ++i;
    };
    skipSpace();
    if (i < n && body[i] == '/') {
        t.closing = true;
        ++i;
    }
    const qsizetype nameStart = i;
    while (i < n && !body[i].isSpace() && body[i] != '/')
        ++i;
    t.name = body.mid(nameStart, i - nameStart).toLower();
    while (i < n) {
        skipSpace();
        const qsizetype keyStart = i;
        while (i < n && body[i] != '=' && !body[i].isSpace() && body[i] != '/')
            ++i;
        const QString key = body.mid(keyStart, i - keyStart).toLower();
        skipSpace();
        QString value;
        if (i < n && body[i] == '=') {
            ++i;
            skipSpace();
            if (i < n && (body[i] == '"' || body[i] == '\'')) {
                const QChar quote = body[i++];
                const qsizetype end = body.indexOf(quote, i);
                value = body.mid(i, end < 0 ? -1 : end - i);
                i = end < 0 ? n : end + 1;
            } else {
                const qsizetype start = i;
                while (i < n && !body[i].isSpace())
                    ++i;
                value = body.mid(start, i - start);
            }
        }
        if (!key.isEmpty())
            t.attrs.insert(key, decodeEntities(value));
        // An empty key means the scan stopped on a '/' or a stray character. Stepping past one
        // character keeps the loop from spinning there.
        if (key.isEmpty())
            ++i;
    }
    return t;
}

// Accepts hex with a '#' or '0x' prefix and keeps the fallback's alpha. For example, "#FF8000"
// gives r 255, g 128, b 0. Anything unparsable returns the fallback whole.
format::RGBA parseColor(const QString& v, format::RGBA fallback) {
    QString hex = v.trimmed();
    if (hex.startsWith('#'))
        hex.remove(0, 1);
    else if (hex.startsWith("0x", Qt::CaseInsensitive))
        hex.remove(0, 2);
    bool ok = false;
    const uint rgb = hex.toUInt(&ok, 16);
    if (!ok)
        return fallback;
    return {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), fallback.a};
}

Align parseAlign(const QString& v, Align fallback) {
    const QString a = v.toLower();
    if (a == "left")
        return Align::Left;
    if (a == "right")
        return Align::Right;
    if (a == "center")
        return Align::Center;
    if (a == "justify")
        return Align::Justify;
    return fallback;
}

class HtmlBuilder {
public:
    // The style stack starts with the base style, and closing tags never pop below it.
    explicit HtmlBuilder(const TextParagraph& base) : base_(base), para_(base) {
        styles_.push_back(base.style);
    }

    // Each \r, \n or \r\n closes the current paragraph, so "a\r\nb" gives two paragraphs, not
    // three.
    void text(const QString& raw) {
        QString s = decodeEntities(raw);
        qsizetype start = 0;
        for (qsizetype i = 0; i < s.size(); ++i) {
            if (s[i] == '\r' || s[i] == '\n') {
                append(s.mid(start, i - start));
                if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')
                    ++i;
                breakParagraph();
                start = i + 1;
            }
        }
        append(s.mid(start));
    }

    void tag(const Tag& t) {
        if (t.name == "br") {
            breakParagraph();
        } else if (t.name == "p") {
            if (t.closing) {
                breakParagraph();
                // A closing p returns the alignment to the base's, so one p's align attribute does
                // not carry into text after it.
                para_.align = base_.align;
            } else {
                // An opening p or li starts a new paragraph only when the current one has text, so
                // a leading "<p>" leaves no empty paragraph.
                if (!para_.runs.empty())
                    breakParagraph();
                if (t.attrs.contains("align"))
                    para_.align = parseAlign(t.attrs.value("align"), para_.align);
            }
        } else if (t.name == "li") {
            if (t.closing) {
                breakParagraph();
                para_.bullet = false;
            } else {
                if (!para_.runs.empty())
                    breakParagraph();
                para_.bullet = true;
            }
        } else if (t.name == "textformat" && !t.closing) {
            // Pixel values are stored times 20: leading="2" becomes 40.
            auto twips = [&](const char* key, double& field) {
                if (t.attrs.contains(key))
                    field = t.attrs.value(key).toDouble() * 20;
            };
            twips("leading", para_.leading);
            twips("indent", para_.indent);
            twips("leftmargin", para_.leftMargin);
            twips("rightmargin", para_.rightMargin);
            twips("blockindent", para_.blockIndent);
        } else if (t.name == "b" || t.name == "i" || t.name == "u" || t.name == "font") {
            if (t.closing) {
                if (styles_.size() > 1)
                    styles_.pop_back();
                return;
            }
            TextStyle s = styles_.back();
            if (t.name == "b")
                s.bold = true;
            else if (t.name == "i")
                s.italic = true;
            else if (t.name == "u")
                s.underline = true;
            else {
                if (t.attrs.contains("face"))
                    s.face = t.attrs.value("face");
                if (t.attrs.contains("size")) {
                    const QString v = t.attrs.value("size").trimmed();
                    bool ok = false;
                    const double n = v.toDouble(&ok);
                    // A signed size is relative to the current one and floored at 20, so size="+2"
                    // on 240 gives 280. An unsigned size must be positive, or it is ignored.
                    if (ok && (v.startsWith('+') || v.startsWith('-')))
                        s.size = std::max(20.0, s.size + n * 20);
                    else if (ok && n > 0)
                        s.size = n * 20;
                }
                if (t.attrs.contains("color"))
                    s.color = parseColor(t.attrs.value("color"), s.color);
                if (t.attrs.contains("letterspacing"))
                    s.letterSpacing = t.attrs.value("letterspacing").toDouble() * 20;
            }
            styles_.push_back(s);
        }
    }

    std::vector<TextParagraph> finish() {
        // The last paragraph is kept only if it has runs or is the only one. Empty input therefore
        // gives one empty paragraph, and text ending in a break adds no trailing empty paragraph.
        if (!para_.runs.empty() || paragraphs_.empty())
            paragraphs_.push_back(para_);
        return std::move(paragraphs_);
    }

private:
    void append(const QString& s) {
        if (s.isEmpty())
            return;
        // Adjacent text in an equal style merges into one run, so tags that change nothing do not
        // split runs.
        if (!para_.runs.empty() && sameStyle(para_.runs.back().style, styles_.back()))
            para_.runs.back().text += s;
        else
            para_.runs.push_back({s, styles_.back()});
        // The paragraph's own style follows its first run.
        para_.style = para_.runs.front().style;
    }
    void breakParagraph() {
        // An empty paragraph takes the style open at the break, so a blank line carries that
        // style.
        if (para_.runs.empty())
            para_.style = styles_.back();
        paragraphs_.push_back(para_);
        // The next paragraph inherits alignment, margins, indents, leading and bullet. Only its
        // runs and style are renewed.
        TextParagraph next = para_;
        next.runs.clear();
        next.style = styles_.back();
        para_ = next;
    }
    static bool sameStyle(const TextStyle& a, const TextStyle& b) {
        return a.face == b.face && a.size == b.size && a.color == b.color && a.bold == b.bold &&
               a.italic == b.italic && a.underline == b.underline &&
               a.letterSpacing == b.letterSpacing;
    }

    // Held by reference, so the base paragraph must outlive the builder, as it does inside
    // htmlParagraphs.
    const TextParagraph& base_;
    TextParagraph para_;
    std::vector<TextStyle> styles_;
    std::vector<TextParagraph> paragraphs_;
};

} // namespace

// Unlike htmlParagraphs, every line break makes a paragraph here, so "a\n" gives two, the second
// empty. Each paragraph copies all of the base's settings.
std::vector<TextParagraph> plainParagraphs(const QString& text, const TextParagraph& base) {
    QString t = text;
    t.replace("\r\n", "\n").replace('\r', '\n');
    std::vector<TextParagraph> out;
    for (const QString& line : t.split('\n')) {
        TextParagraph p = base;
        p.runs.clear();
        if (!line.isEmpty())
            p.runs.push_back({line, base.style});
        out.push_back(std::move(p));
    }
    return out;
}

std::vector<TextParagraph> htmlParagraphs(const QString& html, const TextParagraph& base) {
    HtmlBuilder b(base);
    qsizetype i = 0;
    while (i < html.size()) {
        const qsizetype lt = html.indexOf('<', i);
        if (lt < 0) {
            b.text(html.mid(i));
            break;
        }
        b.text(html.mid(i, lt - i));
        const qsizetype gt = html.indexOf('>', lt);
        // A '>' inside a quoted attribute value ends the tag at that point, since only the next
        // '>' is looked for.
        if (gt < 0) { // an unclosed tag is text
            b.text(html.mid(lt));
            break;
        }
        b.tag(parseTag(html.mid(lt + 1, gt - lt - 1)));
        i = gt + 1;
    }
    return b.finish();
}

} // namespace yx::render::detail
