#pragma once

#include "plugins/multimedia/IMultimediaComponent.h"

#include <QWidget>

#include <memory>

class Event;
class MBController;
class MultimediaImageCarousel;
class OrvikMobileGP;

// The multimedia panel of a sheet: a strip of the object's files, hidden
// until its controller says to show it.
class MultimediaComponent : public QWidget, public IMultimediaComponent {
    Q_OBJECT
public:
    explicit MultimediaComponent(OrvikMobileGP* application = nullptr, QWidget* parent = nullptr);
    ~MultimediaComponent() override;

    void setChampGeo(const QString& key) override { m_champGeo = key; }
    QString getChampGeo() const override { return m_champGeo; }
    void setCanAdd(bool canAdd) override;
    bool canAdd() const { return m_canAdd; }
    void init() override;
    MBController* controller() const override { return m_controller; }
    QWidget* asWidget() override { return this; }

    MultimediaImageCarousel* coverflow() const { return m_coverflow; }

signals:
    void canAddChanged(bool canAdd);

protected:
    // For a variant with a controller of its own (owned by the panel).
    MultimediaComponent(MBController* controller, OrvikMobileGP* application, QWidget* parent);
    // Subscribes to the panel events; init() then asks the files.
    void listenToController();

private:
    void build(OrvikMobileGP* application);
    void onDisplay(Event& event);
    void onHide(Event& event);

    MBController* m_controller;
    MultimediaImageCarousel* m_coverflow = nullptr;
    QString m_champGeo = QStringLiteral("");
    bool m_canAdd = false;
    bool m_listening = false;
};
