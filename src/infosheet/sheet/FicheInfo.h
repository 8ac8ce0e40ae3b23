#pragma once

#include "app/ports/IFicheInfo.h"
#include "infosheet/sheet/IFicheInfoData.h"
#include "infosheet/sheet/UIFicheInfoJoinParameters.h"
#include "protocol/net/XmlAnswer.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class IUIFicheInfoElement;
class QVBoxLayout;

// The body of an information sheet: the manager fills it with an object, its
// answer and the parsed sheet; it lays the form elements out and sets the four
// flags by which its screen shows the edit, delete, validate and cancel buttons.
// Its own requests go back to the manager as sheet events. Observers hear of a
// new title, a new opener and every layout through its signals.
class FicheInfo : public QWidget, public IFicheInfo {
    Q_OBJECT
public:
    // This body never gives a picture size of its own.
    static inline const QString MAP_SIZE = QStringLiteral("0@0");
    static inline const QString NO_INFO_NAME_LOG = QStringLiteral("Impossible de déterminer le nom de la fiche info");
    // Object names of the two content groups; plugins find their own part in
    // the outer one by its name.
    static inline const QString VBOX_CONTENT_NAME = QStringLiteral("vboxContent");
    static inline const QString MAIN_CONTENT_NAME = QStringLiteral("mainContent");
    // Process-wide; nothing in the system changes them.
    static inline bool HIDE_EMPTY_FIELDS = false;
    static inline QStringList FIELDS_TO_HIDE;

    // Where removeMe asks for the map screen when the body was given no
    // navigator of its own (a body made by the view factory).
    using NavigatorProvider = std::function<EventDispatcher*()>;
    static void setDefaultNavigator(NavigatorProvider provider);

    explicit FicheInfo(QWidget* parent = nullptr);
    ~FicheInfo() override;

    // IFicheInfo
    void setVisible(bool visible) override;
    void setIncludeInLayout(bool include) override;
    bool includeInLayout() const { return m_includeInLayout; }
    QWidget* asWidget() override { return this; }
    QString getMapSize() const override { return MAP_SIZE; }
    const QMetaObject* getClass() const override { return &staticMetaObject; }
    std::shared_ptr<IFicheInfoData> dataToLoad() const override { return m_dataToLoad; }
    void setDataToLoad(const std::shared_ptr<IFicheInfoData>& data) override;
    const XmlAnswer& sourceXML() const override { return m_sourceXML; }
    void setSourceXML(const XmlAnswer& xml) override { m_sourceXML = xml; }
    IFicheInfoManager* ficheInfoManager() const override { return m_ficheInfoManager; }
    QWidget* exportBox() const override { return nullptr; }
    QWidget* controlBarInfoComponent() const override { return nullptr; }
    QWidget* mainContentComponent() const override { return m_vboxContent; }
    void setFicheInfoManager(IFicheInfoManager* manager) override;
    SearchResultModelPtr srm() const override { return m_srm; }
    void setSrm(const SearchResultModelPtr& srm) override { m_srm = srm; }
    bool isEdition() const override { return m_isEdition; }
    void setIsEdition(bool isEdition) override { m_isEdition = isEdition; }
    bool isPopUp() const override { return true; }
    bool isForAdding() const override { return m_isForAdding; }
    void setIsForAdding(bool isForAdding) override { m_isForAdding = isForAdding; }
    IFicheInfo* opener() const override;
    void setOpener(IFicheInfo* opener) override;
    void reload() override;
    std::function<void()> onEditionSuccess() const override { return {}; }
    std::function<void()> onEditionFailure() const override { return {}; }
    void removeMe(Event* closeEvent = nullptr) override;
    std::shared_ptr<UIFicheInfoJoinParameters> joinParams() const override { return m_joinParams; }
    void setJoinParams(const std::shared_ptr<UIFicheInfoJoinParameters>& joinParams) override
    {
        m_joinParams = joinParams;
    }

    // The UI framework's creation complete: a record written before is laid
    // out now. It runs once, at the latest when the body is first shown.
    void creationComplete();
    bool isCreated() const { return m_created; }
    // Lays a parsed record out in the inner content group; the elements it
    // hides and those of the record it replaces are disposed.
    void loadDataModel(const FicheInfoDataPtr& record);
    // Disposes every element of the record laid out (its screen is going).
    void disposeElements();

    QString infoTitle() const { return m_infoTitle; }
    bool showEditionButton() const { return m_showEditionButton; }
    bool showDeleteButton() const { return m_showDeleteButton; }
    bool showValidButton() const { return m_showValidButton; }
    bool showCancelButton() const { return m_showCancelButton; }

    // The outer content group (plugins append to it) and the inner one that
    // the layout fills.
    QWidget* vboxContent() const { return m_vboxContent; }
    QWidget* mainContent() const { return m_mainContent; }

    // The navigator removeMe dispatches on; none: the default one.
    void setNavigator(EventDispatcher* navigator) { m_navigator = navigator; }

    // The body's own requests, each one event on its manager.
    void edit();
    void validate();
    void cancel();
    void exportPDF();
    void exportWord();
    void exportHTML();

signals:
    void infoTitleChanged(const QString& title);
    void openerChanged();
    // A record was laid out: the title and the four button flags are its own.
    void dataLaidOut();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void openInfo(bool isEdition);
    void dispatchExport(const QString& type);
    bool hidden(IUIFicheInfoElement& element) const;

    QVBoxLayout* m_layout;
    QWidget* m_vboxContent;
    QWidget* m_mainContent;
    FicheInfoDataPtr m_dataToLoad;
    // The elements laid out.
    QList<UIFicheInfoElementPtr> m_laidOut;
    XmlAnswer m_sourceXML;
    IFicheInfoManager* m_ficheInfoManager = nullptr;
    SearchResultModelPtr m_srm;
    UIFicheInfoJoinParametersPtr m_joinParams;
    // The opener is a body on another screen; it may go first.
    IFicheInfo* m_opener = nullptr;
    QPointer<QWidget> m_openerWidget;
    EventDispatcher* m_navigator = nullptr;
    QString m_infoTitle;
    bool m_isEdition = false;
    bool m_isForAdding = false;
    bool m_showEditionButton = false;
    bool m_showDeleteButton = false;
    bool m_showValidButton = false;
    bool m_showCancelButton = false;
    bool m_created = false;
    bool m_includeInLayout = true;
};
