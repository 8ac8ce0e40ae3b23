/*
 * Tells typing by the user apart from text set by code, so that textEdited is emitted for the
 * first only. Each change of the document reaches onContentsChanged, which compares the plain text
 * with m_lastText and stays quiet while m_settingText is raised. The methods that set text or
 * format raise that flag around their work. Whether the field can be edited is kept in Qt's
 * interaction flags, which also decide if mouse events are handled or passed on.
 */
#include "mapcore/vector/TextField.h"

#include "mapcore/exchange/RichTextMarkup.h"

#include <QAbstractTextDocumentLayout>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

TextField::TextField(QGraphicsItem* parent) : QGraphicsTextItem(parent)
{
    document()->setDocumentMargin(GUTTER);
    setTextInteractionFlags(Qt::NoTextInteraction);
    // Bound to the document present now: after a setDocument, edits would no longer be heard.
    connect(document(), &QTextDocument::contentsChanged, this, &TextField::onContentsChanged);
}

bool TextField::selectable() const
{
    return textInteractionFlags().testFlag(Qt::TextEditable);
}

void TextField::setSelectable(bool selectable)
{
    setTextInteractionFlags(selectable ? Qt::TextEditorInteraction : Qt::NoTextInteraction);
    // Focus follows the editing state, so a field that only shows text cannot take the keyboard.
    setFlag(ItemIsFocusable, selectable);
}

void TextField::setText(const QString& text)
{
    m_settingText = true;
    setPlainText(text);
    // Read back from the document rather than copied from the argument, so that later comparisons
    // use the same form of the text.
    m_lastText = toPlainText();
    m_settingText = false;
}

QString TextField::htmlText() const
{
    return RichTextMarkup::write(document());
}

void TextField::setHtmlText(const QString& markup, const QTextCharFormat& base)
{
    m_settingText = true;
    RichTextMarkup::read(document(), markup, base);
    m_lastText = toPlainText();
    m_settingText = false;
}

void TextField::applyCharFormat(const QTextCharFormat& format)
{
    // The former value is put back at the end, so a call made while text is being set does not end
    // the quiet too early.
    const bool wasSetting = m_settingText;
    m_settingText = true;
    setFont(format.font());
    if (format.hasProperty(QTextFormat::ForegroundBrush))
        setDefaultTextColor(format.foreground().color());
    // The font and colour above are only defaults; text already there needs the format merged into
    // it.
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    all.mergeCharFormat(format);
    // With no selection, merging into the caret sets the format of what is typed next. textCursor
    // returns a copy, so it has to be set again to count.
    QTextCursor caret = textCursor();
    caret.mergeCharFormat(format);
    setTextCursor(caret);
    m_settingText = wasSetting;
}

QList<TextField::LineMetrics> TextField::lineMetrics() const
{
    QAbstractTextDocumentLayout* documentLayout = document()->documentLayout();
    QList<LineMetrics> lines;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        // The layout is lazy: asking for a block's bounds lays it out.
        documentLayout->blockBoundingRect(block);
        const QTextLayout* layout = block.layout();
        if (!layout)
            continue;
        // Wrapped lines count one by one: a paragraph broken in two followed by a short one gives
        // three entries. The result therefore depends on the text width at the time of the call.
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            lines.append({line.naturalTextWidth(), line.height(), line.ascent()});
        }
    }
    return lines;
}

int TextField::numLines() const
{
    return int(lineMetrics().size());
}

void TextField::selectAll()
{
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    setTextCursor(cursor);
}

// Puts the caret at the start of the text as well.
void TextField::clearSelection()
{
    QTextCursor cursor(document());
    cursor.setPosition(0);
    setTextCursor(cursor);
}

TextField* TextField::at(const QGraphicsScene* scene, const QPointF& scenePos)
{
    if (!scene)
        return nullptr;
    // The scene lists items from the topmost down, so the first visible match is the one in front.
    for (QGraphicsItem* item : scene->items(scenePos))
        if (item->type() == Type && item->isVisible())
            return static_cast<TextField*>(item);
    return nullptr;
}

void TextField::keyPressEvent(QKeyEvent* event)
{
    if (!m_multiline && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // Accepted although nothing is inserted, so that the key is not passed on to a parent
        // item.
        event->accept();
        return;
    }
    QGraphicsTextItem::keyPressEvent(event);
}

// While not selectable the map below takes the pointer.
void TextField::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (!selectable()) {
        event->ignore();
        return;
    }
    QGraphicsTextItem::mousePressEvent(event);
}

// Qt sends moves and the release to the item that took the press, so a press ignored above
// normally keeps these away; the test covers a field made unselectable in the middle of a drag.
void TextField::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (!selectable()) {
        event->ignore();
        return;
    }
    QGraphicsTextItem::mouseMoveEvent(event);
}

void TextField::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (!selectable()) {
        event->ignore();
        return;
    }
    QGraphicsTextItem::mouseReleaseEvent(event);
}

void TextField::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    if (!selectable()) {
        event->ignore();
        return;
    }
    QGraphicsTextItem::mouseDoubleClickEvent(event);
}

void TextField::onContentsChanged()
{
    // Format changes also pass here: only a change of the text counts.
    const QString now = toPlainText();
    if (now == m_lastText)
        return;
    // Updated even while code is setting the text, or the next format change would pass for an
    // edit. After setText("abc"), a new colour emits nothing, while typing "d" emits once.
    m_lastText = now;
    if (!m_settingText)
        emit textEdited();
}
