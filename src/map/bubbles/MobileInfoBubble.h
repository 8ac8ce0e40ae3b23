#pragma once

#include "map/bubbles/IInfoBubble.h"
#include "map/markers/ProxSearchSRM.h"
#include "protocol/model/SearchResultModel.h"

#include <QPixmap>
#include <QPointer>
#include <QString>

class HostResizeEvent;
class MarkerModel;
class OrvikMobileGP;

// The bubble of one map object: two lines naming it and an arrow image; a tap
// opens the object's information sheet.
class MobileInfoBubble : public IInfoBubble {
    Q_OBJECT
public:
    static inline const QString NO_INFO_SHEET_LOG = QStringLiteral("Aucune fiche info associée au marker");
    static inline const QString BAD_MODEL_LOG = QStringLiteral("Impossible de caster le model en ProxSearchSRM");
    static constexpr int MIN_HEIGHT = 50;
    // Wide enough for the arrow and both rounded corners.
    static constexpr int MIN_WIDTH = 110;
    // The labels may be as wide as the application less this.
    static constexpr int LABEL_WIDTH_ROOM = 60 + 30;
    static constexpr int PADDING = 10;
    static constexpr int GAP = 8;
    static constexpr double CORNER_RADIUS = 10;

    // Taps ask the application's navigator for the information sheet.
    explicit MobileInfoBubble(OrvikMobileGP* application = nullptr, QGraphicsItem* parent = nullptr);
    ~MobileInfoBubble() override;

    IMarkerPtr marker() const override { return m_marker; }
    void setMarker(const IMarkerPtr& marker) override;
    // The shown result.
    const SearchResultModelPtr& srm() const { return m_srm; }
    virtual void setSrm(const SearchResultModelPtr& srm);
    // The proximity result the marker stands for, or none.
    const ProxSearchSRMPtr& model() const { return m_model; }
    void setModel(const MarkerModel& model);

    IFicheInfo* ficheInfo() const override { return nullptr; }
    bool showRouting() const override { return m_showRouting; }
    void setShowRouting(bool show) override { m_showRouting = show; }
    bool showStreetView() const override { return m_showStreetView; }
    void setShowStreetView(bool show) override { m_showStreetView = show; }
    void setMaxHeight(int) override {}
    void refreshFicheInfo() override;

    double width() const override { return m_width; }
    double height() const override { return m_height; }
    double minWidth() const override { return MIN_WIDTH; }
    double minHeight() const override { return MIN_HEIGHT; }
    double measuredHeight() const override { return m_measuredHeight; }
    int paddingTop() const override { return m_paddingTop; }
    void setPaddingTop(int padding) { m_paddingTop = padding; }
    void validateNow() override;
    bool isCreationComplete() const override { return m_creationComplete; }
    void click() override;

    QString line1() const { return m_line1; }
    QString line2() const { return m_line2; }
    // The widest a label may be; none (0 or less) leaves them unbounded.
    int labelMaxWidth() const { return m_labelMaxWidth; }

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    // The model the marker gives the bubble.
    virtual MarkerModel markerModel() const;
    void setLines(const QString& line1, const QString& line2);
    // Opens the sheet of a result through the navigator, when it has one.
    void openInfoSheet(const SearchResultModelPtr& result, const char* method);
    OrvikMobileGP* application() const;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void onHostResize(HostResizeEvent& event);
    void updateLabelMaxWidth();

    QPointer<OrvikMobileGP> m_application;
    IMarkerPtr m_marker;
    SearchResultModelPtr m_srm;
    ProxSearchSRMPtr m_model;
    QString m_line1;
    QString m_line2;
    QPixmap m_goToInfoImage;
    bool m_showRouting = false;
    bool m_showStreetView = false;
    bool m_creationComplete = false;
    double m_width = 0;
    double m_height = 0;
    double m_measuredHeight = 0;
    int m_paddingTop = 0;
    int m_labelMaxWidth = 0;
    QString m_shownLine1;
    QString m_shownLine2;
};
