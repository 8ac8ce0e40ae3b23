#pragma once

#include "infosheet/rows/IUIFicheInfoRow.h"

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QWidget>

#include <pugixml.hpp>

class HostResizeEvent;
class IGeolocationManager;
class InputValidator;
class QBoxLayout;

// One field of a sheet or of a geocoding form: a label cell with the field's
// title (and its icon) and a value cell that the row kinds fill with their
// control. The row owns both cells until whoever places them gives them a
// parent; cells still alive are deleted with the row.
//
// Read-only rows and check boxes put the value cell beside the label cell;
// other editable rows put the label above the control (isVertical()), the
// label then taking the whole width.
class UIFicheInfoRowBase : public QObject, public IUIFicheInfoRow {
    Q_OBJECT
public:
    static inline const QString OFFLINE_SUFFIX = QStringLiteral(" (à synchroniser)");
    // The label cell takes half of the application's width less this room.
    static constexpr int LABEL_WIDTH_ROOM = 80;
    static constexpr int ICON_WIDTH = 16;

    explicit UIFicheInfoRowBase(QObject* parent = nullptr);
    ~UIFicheInfoRowBase() override;

    // Rebuilds the row from a sheet field (VALEUR_INFO) or a geocoding field.
    void loadXML(const pugi::xml_node& node) override;
    QString getName() const override { return m_name; }
    void setName(const QString& name) override { m_name = name; }
    // None once the owner's widget is gone: a late server answer must not
    // reach a sheet that was closed.
    IFicheInfo* getOwner() const override;
    void setOwner(IFicheInfo* owner) override;
    // Stops following the application's size.
    void dispose() override;

    // No row kind has a type of its own.
    QString getType() const override { return QString(); }
    QVariantList getValues() const override { return {}; }
    void setValues(const QVariantList& values) override { Q_UNUSED(values); }
    // The label as read, with the offline suffix when it was added.
    QString getLabel() const override { return m_label; }
    QString getTableName() const override { return m_tableName; }
    void setTableName(const QString& tableName) override { m_tableName = tableName; }
    QList<InputValidator*> getValidators() const override;
    bool getIsEditable() const override { return m_isEditable; }
    void setIsEditable(bool editable) override;
    // The label cell; none when the label is hidden (a blank label, or one
    // starting with "_"), the value cell then taking the whole width.
    QWidget* getGridItem1() const override;
    QWidget* getGridItem2() const override;

    // The label lies above the control rather than beside it.
    bool isVertical() const;
    // Width of the label cell beside its control for an application this wide.
    static int labelWidthFor(int applicationWidth);

    // The absolute URL of a server image path.
    static QString getActualImageURL(const QString& path);

    // The label control; none when the label is hidden.
    QLabel* labelControl() const { return m_labelControl; }
    // The icon before the label; none without PICTO or with a hidden label.
    QLabel* iconControl() const { return m_icon; }
    // Where the icon is loaded from; empty without PICTO.
    const QString& iconUrl() const { return m_iconUrl; }

    // The user's position for the position fields; none until a position
    // source is installed.
    static IGeolocationManager* geolocationManager();
    static void setGeolocationManager(IGeolocationManager* manager);

protected:
    // A missing validator is ignored.
    void addValidator(InputValidator* validator);
    // The validator kind of a field's value type; null for none.
    static QString getValidatorType(const pugi::xml_node& node);

    // The first COL_VALEUR, and the first VAL inside it (null nodes when absent).
    static pugi::xml_node colValeur(const pugi::xml_node& node);
    static pugi::xml_node firstVal(const pugi::xml_node& node);
    static QString textOf(const pugi::xml_node& node);
    static QString attributeOf(const pugi::xml_node& node, const char* name);

    // The value cell's layout, where the row kinds put their control.
    QBoxLayout* valueLayout() const;
    // Whether an editable row puts its label above the control.
    virtual bool stacksWhenEditable() const { return true; }

private:
    void clearRow();
    void onHostResize(HostResizeEvent& event);
    void applyLabelWidth();

    QString m_name;
    QString m_tableName;
    QString m_label;
    QString m_iconUrl;
    IFicheInfo* m_owner = nullptr;
    // The owner's widget, when it has one, tells whether the owner still lives.
    QPointer<QWidget> m_ownerWidget;
    bool m_ownerHasWidget = false;
    bool m_isEditable = false;
    bool m_listening = false;
    QList<QPointer<InputValidator>> m_validators;

    QPointer<QWidget> m_gridItem1;
    QPointer<QWidget> m_gridItem2;
    QPointer<QLabel> m_labelControl;
    QPointer<QLabel> m_icon;
};
