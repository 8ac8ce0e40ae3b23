#pragma once

#include <QString>

class QTextCharFormat;
class QTextDocument;

// The markup of rich texts as the server stores them and as the geometry text
// rewrites them: paragraphs are P elements with an ALIGN attribute, character
// runs FONT elements with FACE, SIZE (pixels) and COLOR ("#RRGGBB") followed
// by LETTERSPACING and KERNING, bold, italic and underline as B, I and U
// inside them; names in upper case, text escaped as HTML.
//
// Reading is lenient: names in any case, BR (also "<br />") and a closing P
// end a paragraph, unknown elements are skipped with their content kept,
// unclosed elements end with the text.
class RichTextMarkup {
public:
    // Font sizes of the markup, in pixels; a size outside is brought back in
    // with a warning, as the server's markup is not trusted to be sane.
    static constexpr int MIN_FONT_SIZE = 1;
    static constexpr int MAX_FONT_SIZE = 500;
    static inline const QString FONT_SIZE_CLAMPED = QStringLiteral("Taille de police hors limites dans le texte riche");

    // Replaces the document's content.
    static void read(QTextDocument* document, const QString& markup, const QTextCharFormat& base);
    static QString write(const QTextDocument* document);

    // "&", "<", ">" and the double quote as entities.
    static QString escape(const QString& text);
    // Named entities amp, lt, gt, quot, apos, nbsp and numeric ones; others stay as written.
    static QString unescape(const QString& text);
};
