#pragma once

#include "protocol/events/EventDispatcher.h"

#include <QString>

#include <memory>
#include <pugixml.hpp>

class SearchResultModel;
using SearchResultModelPtr = std::shared_ptr<SearchResultModel>;

// One map object as a search, click or proximity result, or as the object of a
// shown information sheet. Texts that may be absent are null QStrings (absent
// and empty are told apart). Every setter that changes a value notifies
// "propertyChange" (PropertyChangeEvent) with the field's name.
class SearchResultModel {
public:
    // The field names, also the columns of the point-of-interest store.
    static inline const QString NAME = QStringLiteral("name");
    static inline const QString VALUE = QStringLiteral("value");
    static inline const QString CHAMP_GEO = QStringLiteral("champGeo");
    static inline const QString DISPLAY1 = QStringLiteral("display1");
    static inline const QString DISPLAY2 = QStringLiteral("display2");
    static inline const QString NAME_RECH = QStringLiteral("nameRech");
    static inline const QString INFO_NAME = QStringLiteral("infoName");
    static inline const QString CENTER_X = QStringLiteral("centerX");
    static inline const QString CENTER_Y = QStringLiteral("centerY");
    static inline const QString LABEL_FIELD1 = QStringLiteral("labelField1");
    static inline const QString LABEL_FIELD2 = QStringLiteral("labelField2");
    static inline const QString DISTANCE = QStringLiteral("distance");

    SearchResultModel();
    SearchResultModel(const SearchResultModel&) = delete;
    SearchResultModel& operator=(const SearchResultModel&) = delete;
    virtual ~SearchResultModel();

    const QString& name() const { return m_name; }
    void setName(const QString& name);
    const QString& value() const { return m_value; }
    void setValue(const QString& value);
    const QString& champGeo() const { return m_champGeo; }
    void setChampGeo(const QString& champGeo);
    const QString& display1() const { return m_display1; }
    void setDisplay1(const QString& display1);
    const QString& display2() const { return m_display2; }
    void setDisplay2(const QString& display2);
    const QString& nameRech() const { return m_nameRech; }
    void setNameRech(const QString& nameRech);
    const QString& infoName() const { return m_infoName; }
    void setInfoName(const QString& infoName);
    double centerX() const { return m_centerX; }
    void setCenterX(double centerX);
    double centerY() const { return m_centerY; }
    void setCenterY(double centerY);
    const QString& labelField1() const { return m_labelField1; }
    void setLabelField1(const QString& labelField1);
    const QString& labelField2() const { return m_labelField2; }
    void setLabelField2(const QString& labelField2);
    int distance() const { return m_distance; }
    void setDistance(int distance);

    // True when the object comes from a named search, even an empty name.
    bool isOnSearchName() const { return !m_nameRech.isNull(); }
    // nameRech when not empty, else infoName (possibly absent).
    QString finalInfoSheetName() const;

    void fill(const QString& name, const QString& value, const QString& champGeo, double centerX,
              double centerY, const QString& nameRech, const QString& labelField1 = QString(""),
              const QString& labelField2 = QString(""));
    // A plain model: distance is not copied, an empty infoName becomes absent.
    SearchResultModelPtr clone() const;
    // champGeo, nameRech, name, value, centerX, centerY, labelField1, labelField2.
    QString toString() const;

    // Fills from one result "ITEM". False (after a logged warning) when the
    // item lacks "VAL1" or "CENTER"; the fields it does carry are taken anyway.
    bool fillFromXML(const pugi::xml_node& item);

    // The text content of an element (every text below it), "" for a null node.
    static QString textContent(const pugi::xml_node& node);
    // Blanks ignored; "" reads 0, a text that is not a number reads NaN.
    static double readCoordinate(const QString& text);

    // Observers.
    EventDispatcher& events() { return m_events; }
    ListenerId addEventListener(const QString& type, EventListener listener, int priority = 0)
    {
        return m_events.addEventListener(type, std::move(listener), priority);
    }
    void removeEventListener(const QString& type, const ListenerId& id) { m_events.removeEventListener(type, id); }
    bool hasEventListener(const QString& type) const { return m_events.hasEventListener(type); }
    bool dispatchEvent(Event& event) { return m_events.dispatchEvent(event); }

private:
    void change(const QString& field, QString& slot, const QString& value);
    void change(const QString& field, double& slot, double value);

    EventDispatcher m_events;
    QString m_name = QString("");
    QString m_value = QString("");
    QString m_champGeo = QString("");
    QString m_display1;
    QString m_display2;
    QString m_nameRech;
    QString m_infoName;
    double m_centerX = 0;
    double m_centerY = 0;
    QString m_labelField1 = QString("");
    QString m_labelField2 = QString("");
    int m_distance = 0;
};
