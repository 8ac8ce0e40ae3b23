#pragma once

#include "app/widgets/IconItemRenderer.h"
#include "protocol/events/EventDispatcher.h"

#include <QPixmap>
#include <QPointer>
#include <QString>

class SyncBitmapImage;

// A list row for selectable entries: a check mark (or a list check) as
// decorator while the entry is switched on, the entry's icon kept for offline
// use, and rows with children set apart. Follows the changes of its entry.
class CheckItemRenderer : public IconItemRenderer {
    Q_OBJECT
public:
    // Rows with children are underlined, the others not.
    static inline bool USE_TEXT_DECORATION = true;
    // Row colours of rows with and without children; none leaves the row unfilled.
    static inline QString HIERARCHY_1_BG_COLOR;
    static inline QString HIERARCHY_2_BG_COLOR;

    static constexpr int PARENT_PADDING = 5;
    static constexpr int CHILD_PADDING = 20;

    explicit CheckItemRenderer(QWidget* parent = nullptr);
    ~CheckItemRenderer() override;

    // A null entry leaves the decorator as it was.
    void setData(const QVariant& data) override;

    bool isCheckList() const { return m_isCheckList; }
    SyncBitmapImage* iconDisplay() const { return m_icon; }

    // The built-in decorators, square, of `size` pixels (16, 32 or 48).
    static QPixmap checkMark(int size);
    static QPixmap listCheckSelected(int size);
    static QPixmap listCheckUnselected(int size);
    // 48 at 320 dpi, 32 at 240 dpi, otherwise 16.
    static int decoratorSize(int density);
    // 100 at 320 dpi, 90 at 240 dpi, otherwise 70.
    static int rowHeight(int density);

    // A field of an entry read by name: an entry object's property or a map's value.
    static QVariant entryField(const QVariant& data, const QString& field);

protected:
    // Set by row kinds before the entry is applied.
    void setCheckList(bool checkList) { m_isCheckList = checkList; }

private:
    void applyLook(const QVariant& data);
    void follow(const QVariant& data);

    bool m_isCheckList = false;
    SyncBitmapImage* m_icon;
    // The entry whose changes the row follows.
    EventDispatcher* m_followed = nullptr;
    QPointer<QObject> m_followedGuard;
    ListenerId m_followId;
};
