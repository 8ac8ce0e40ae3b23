#pragma once

#include "plugins/multimedia/IMBController.h"

#include "protocol/events/ManagerBase.h"

#include <QPointer>

#include <memory>

class Event;
class IMBThumbnailList;
class MBModelBase;
class OrvikMobileGP;

// The controller layer shared by both multimedia panels: it reads the
// directory-list answer, keeps the model and feeds the strip with every
// content answer. Asking the server is left to MBController.
class MBControllerBase : public ManagerBase, public IMBController {
    Q_OBJECT
public:
    static inline const QString NO_LOCAL_FOLDER = QStringLiteral("3");
    static inline const QString NO_LOCAL_FOLDER_TEXT = QStringLiteral("Aucun élément multimédia associé");
    static inline const QString SERVER_WRITE_FAILED = QStringLiteral("2");
    static inline const QString SERVER_WRITE_FAILED_TEXT = QStringLiteral("L'écriture sur le serveur a échoué");
    static inline const QString DEFAULT_ERROR_MESSAGE = QStringLiteral("Erreur inconnue dans l'extension Multimedia");
    static inline const QString DEFAULT_ERROR_HEADER_TEXT = QStringLiteral("Extension Explorateur Multimédia");
    static inline const QString PLUGIN_ERROR_LOG = QStringLiteral("Erreur dans le plugin multimedia: ");
    static inline const QString ADMIN_MODE_LOG = QStringLiteral("Chargement du plugin multimédia en mode admin: ");

    explicit MBControllerBase(OrvikMobileGP* application = nullptr, QObject* parent = nullptr);
    ~MBControllerBase() override;

    void getRepertoriesFromServer(const QString&) override {}
    void getRepertoryContent(const XmlAnswer&) override {}
    void selectRepertory(const XmlAnswer& dir) override;
    void removeElement(const XmlAnswer&) override {}
    bool isAdmin() const override { return m_isAdmin; }
    void setIsAdmin(bool isAdmin) { m_isAdmin = isAdmin; }

    // The directory-list answer. False when it reported a failure (the
    // message is shown and the panel told to hide).
    virtual bool getRepertoriesFromServerHandler(const XmlAnswer& answer);
    // A content answer: stored unexamined as the model's selected directory.
    virtual void getRepertoryContentFromServerHandler(const XmlAnswer& answer);

    // The directory whose content was asked last; null before.
    const XmlAnswer& latestSelectedRepertory() const { return m_latestSelectedRepertory; }
    // Its "path" attribute: the upload directory; empty without one.
    QString latestSelectedRepertoryPath() const;

    MBModelBase* model() const { return m_model.get(); }
    IMBThumbnailList* thumbnailListView() const { return m_thumbnailListView; }
    void setThumbnailListView(IMBThumbnailList* view) { m_thumbnailListView = view; }
    OrvikMobileGP* application() const { return m_application; }

protected:
    // The factory step of the model, run once by the first model() use.
    virtual std::unique_ptr<MBModelBase> createModel();
    void ensureModel();
    void dispatchPanelEvent(const QString& type);

private:
    void onSelectedRepertoryChange(Event& event);

    OrvikMobileGP* m_application;
    bool m_isAdmin = false;
    XmlAnswer m_latestSelectedRepertory;
    std::unique_ptr<MBModelBase> m_model;
    IMBThumbnailList* m_thumbnailListView = nullptr;
};
