#pragma once

#include "mapcore/vector/Geometry.h"
#include "mapcore/vector/GeometryType.h"
#include "mapcore/view/MapViewPointer.h"

#include <QPointer>
#include <QStringList>
#include <QTextCharFormat>

class MapInputEvent;
class TextField;

// A text annotation: a box of four map points p0, p1, p2, p3 (p0 the text's
// top-left corner on the screen, p0 to p1 its top edge, p3 across its height
// from p0, p2 opposite p0) and an editable text field, a child of the
// geometry's node, placed at p0, scaled to the box's height and turned along
// p0 to p1. The renderer pushes one view point per map point.
class TextGeometry : public Geometry {
    Q_OBJECT
public:
    static inline const QString DEFAULT_TEXT = QStringLiteral("Entrer Texte");
    static inline const QString NO_BASE_POINT =
        QStringLiteral("Erreur lors de la construction de la géométrie texte (aucun point de base)");
    // Box height in pixels at which the field is shown at scale 1.
    static constexpr double REFERENCE_BOX_HEIGHT = 17;
    // Width of a box placed from server values, per unit of its height.
    static constexpr double SERVER_BOX_RATIO = 70.0 / 17.0;
    static constexpr double DEFAULT_TEXT_VIEW_HEIGHT = 12;
    // Added to the widest line when the box follows the text, in the field's pixels.
    static constexpr double LINE_WIDTH_MARGIN = 4;

    // The application's own font families; a text uses the first one when there is one.
    static void setEmbeddedFontFamilies(const QStringList& families);
    static QStringList embeddedFontFamilies();

    explicit TextGeometry(Feature* feature, const PointList& points = {}, bool isHole = false);
    ~TextGeometry() override;

    int geometryType() const override { return GeometryType::TEXT; }

    double getSurface(const QString&) override { return -1; }
    double getPerimeter(const QString&) override { return -1; }
    // Base transform, then the feature is redrawn and the box follows the text.
    void transformMe(const QTransform& matrix) override;
    // Also hides the geometry (the renderer shows it again).
    void clearMe() override;
    // Also while being drawn.
    void pushViewPoint(const QPointF& point, int sysIndex = -1) override;
    // Same feature, copied points and style, the field's text; never takes the focus.
    Geometry* clone() override;

    bool isSelectable() const;
    bool hasEmbedFonts() const { return m_hasEmbedFonts; }
    bool gainFocusOnAdd() const { return m_gainFocusOnAdd; }
    void setGainFocusOnAdd(bool gain) { m_gainFocusOnAdd = gain; }

    // Radians, screen orientation, from view point 0 to view point 1; -1
    // while either is missing.
    virtual double textAngle() const;
    // A positive angle turns the field clockwise on the screen.
    virtual void setTextAngle(double radians);

    double textViewHeight() const { return m_textViewHeight; }
    // The format keeps the size it was given at construction.
    void setTextViewHeight(double height) { m_textViewHeight = height; }
    // Map units; -1 until the first paint or a reader sets it.
    double textSysHeight() const { return m_textSysHeight; }
    void setTextSysHeight(double height) { m_textSysHeight = height; }
    double finalTextSysHeight() const { return m_textSysHeight * m_scaleRatio; }
    // Degrees as the server gives it; radians once initializeFromOrvik has turned it.
    double initTextAngle() const { return m_initTextAngle; }
    void setInitTextAngle(double angle) { m_initTextAngle = angle; }

    virtual QString text() const;
    void setText(const QString& text);

    QTextCharFormat& format() { return m_format; }
    const QTextCharFormat& format() const { return m_format; }
    // Made on first use (a text read but never shown or measured has none yet).
    TextField* textField() const { return m_textField ? m_textField : makeTextField(); }
    // Of the first line, in the field's own pixels; the field's height when not positive.
    double ascent() const;
    double scaleRatio() const { return m_scaleRatio; }
    void setScaleRatio(double ratio) { m_scaleRatio = ratio; }

    virtual void applyFormat();
    virtual void gainFocus(bool force = false, bool selectAll = true);
    void loseFocus();

    virtual void placeTextOnStage();
    virtual void scaleToFit(const QPointF& p0, const QPointF& p1);
    void scaleText(double ratio);
    void rotateText(const QPointF& p0, const QPointF& p1);
    // The first call fits the box to the text; later calls do nothing.
    void tryRedrawEnveloppeInit();
    // Places the box from the anchor, textSysHeight and initTextAngle a reader set.
    virtual void initializeFromOrvik();
    double getTotalHeight() const;
    int numLines() const;

protected:
    // Keeps the box's first corner, height and angle and makes its width follow the text.
    virtual void redrawEnveloppe(bool focus = false, bool selectAll = true);
    // Widest line in the field's own pixels; 0 without lines.
    virtual double getMaxLineWidth() const;
    IMapView* container() const;

    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    // A double click or double tap of the map widget; nothing here.
    virtual void onMapDoubleClick(MapInputEvent& event);
    // Whether a point of the map widget lies on this geometry's field.
    bool isOnTextField(const QPointF& mapPixel) const;

private:
    // Presses on the map outside any text field end the editing.
    void listenToMap(IMapView* container);
    void stopListeningToMap();
    void onMapPress(MapInputEvent& event);
    void onDoubleClick(MapInputEvent& event) { onMapDoubleClick(event); }

    static QStringList& embeddedFonts();
    // The field, child of this node, given the text and angle set so far.
    TextField* makeTextField() const;

    mutable TextField* m_textField = nullptr;
    // Until the field exists: its text (null: the default) and its rotation in degrees.
    QString m_pendingText;
    double m_pendingRotation = 0;
    QTextCharFormat m_format;
    double m_textViewHeight = DEFAULT_TEXT_VIEW_HEIGHT;
    double m_textSysHeight = -1;
    double m_scaleRatio = 1;
    double m_initTextAngle = 0;
    bool m_gainFocusOnAdd = true;
    bool m_hasEmbedFonts = false;
    bool m_firstRedraw = true;
    MapViewPointer m_inputSource;
};
