#pragma once

#include "mapcore/layers/IToolTip.h"
#include "mapcore/render/SurfaceItem.h"

#include <QPointer>
#include <QString>

#include <optional>

class QGraphicsDropShadowEffect;
class QGraphicsScene;
class TextField;

// The hover balloon: a filled outline pointing at the pointer with a text in
// it, following the pointer while shown. One balloon for the whole process,
// obtained through createToolTip; it is attached to its parent only while a
// text is shown, and takes no pointer input.
class OBO_ToolTip : public SurfaceItem, public IToolTip {
    Q_OBJECT
public:
    static inline const QString ROUND_TIP = QStringLiteral("roundTip");
    static inline const QString SQUARE_TIP = QStringLiteral("squareTip");
    static inline const QString FONT_FAMILY = QStringLiteral("Verdana");
    static constexpr double SHADOW_DISTANCE = 3;
    static constexpr double SHADOW_ANGLE = 45;
    static constexpr double SHADOW_ALPHA = 0.7;
    static constexpr double SHADOW_BLUR = 2;

    // The first call makes the balloon with these values; every later call
    // gives the same balloon unchanged. A balloon whose parent has gone takes
    // the caller's parent; one that went with its parent is made again with
    // the first call's values. Throws std::invalid_argument for an unknown shape.
    static OBO_ToolTip* createToolTip(QGraphicsItem* parent, quint32 tipColor = 0xFFFFFF, double tipAlpha = 1,
                                      const QString& shape = ROUND_TIP, quint32 textColor = 0x000000,
                                      int textSize = 11, bool advancedAntiAliasing = true);
    // The balloon, none before the first createToolTip.
    static OBO_ToolTip* instance();
    // Hands the balloon to the vector layers' tooltip renderer.
    static void registerWithToolTipRenderer();
    // Forgets the balloon and its first values (tests).
    static void resetInstance();

    ~OBO_ToolTip() override;

    // The size that limits the text width.
    void setParentSize(int width, int height);
    int parentWidth() const { return m_parentWidth; }
    int parentHeight() const { return m_parentHeight; }

    // Shows the text at the pointer and follows it; a backslash followed by n
    // is a line break.
    void addTip(const QString& text) override;
    // Same, with the pointer's scene position when the caller knows it.
    void addTip(const QString& text, const std::optional<QPointF>& pointerScenePos);
    void removeTip() override;
    bool hasTip() const { return m_hasTip; }

    // "roundTip" or "squareTip"; throws std::invalid_argument otherwise.
    void setTipShape(const QString& shape);
    QString tipShape() const { return m_userTip; }
    quint32 tipColor() const { return m_tipColor; }
    double tipAlpha() const { return m_tipAlpha; }
    quint32 textColor() const { return m_textColor; }
    int textSize() const { return m_textSize; }
    bool advancedAntiAliasing() const { return m_adv; }
    QGraphicsItem* rootObject() const;
    // The shown text field, none while no text is shown.
    TextField* tipText() const { return m_tipText; }
    // The text's resting position.
    int originX() const { return m_orgX; }
    int originY() const { return m_orgY; }

    // Places the balloon for a pointer at that position in its parent.
    void followPointer(const QPointF& pointerInParent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    OBO_ToolTip(QGraphicsItem* root, quint32 tipColor, double tipAlpha, const QString& shape, quint32 textColor,
                int textSize, bool advancedAntiAliasing);

    void drawOutline(double tw, double th);
    QPointF pointerScenePos() const;
    void watchScene(QGraphicsScene* scene);

    bool m_adv;
    TextField* m_tipText = nullptr;
    quint32 m_tipColor;
    double m_tipAlpha;
    quint32 m_textColor;
    int m_textSize;
    QGraphicsDropShadowEffect* m_ds = nullptr;
    QPointer<QGraphicsObject> m_rootObj;
    QString m_userTip;
    int m_orgX = 0;
    int m_orgY = 0;
    int m_parentWidth = -1;
    int m_parentHeight = -1;
    bool m_hasTip = false;
    QPointer<QGraphicsScene> m_watchedScene;
    std::optional<QPointF> m_lastScenePos;
};
