#pragma once

#include "plugins/multimedia/MultimediaBrowserPluginBase.h"
#include "plugins/multimedia/ParamDB.h"

#include "app/plugins/PluginKind.h"
#include "protocol/net/RequestCallback.h"

#include <QVariantList>

#include <functional>
#include <optional>

class MultimediaSender;

// The multimedia plugin whose files are records of a database on the server
// side: the key is the value of the sheet's reference field, an upload is
// then registered ("DBUpload") and its metadata sheet opened for editing.
class MultimediaBrowserDBPlugin : public MultimediaBrowserPluginBase {
    Q_OBJECT
public:
    static inline const QString PLUGIN_NAME = QStringLiteral("MultimediaBrowserDB");
    static inline const QString EXTENSION_ACTION = QStringLiteral("MultimediaBrowserDB.OpenMultimediaBrowserDB");
    static inline const QString DB_UPLOAD = QStringLiteral("DBUpload");
    static inline const QString FIELD_INFO_NAME = QStringLiteral("infoName");
    static inline const QString FIELD_REF_VALUE = QStringLiteral("refValue");
    static inline const QString FIELD_FILES_NAME = QStringLiteral("filesName");
    static inline const QString FIELD_IMG_URL = QStringLiteral("imgUrl");
    static inline const QString DIRECTORY_SEPARATOR = QStringLiteral("\\");
    static inline const QString NO_PARAM_DB_LOG =
        QStringLiteral("Aucune configuration de base multimédia pour le dossier: ");

    explicit MultimediaBrowserDBPlugin(OrvikMobileGP* application = nullptr, QObject* parent = nullptr);

    static PluginKind kind(OrvikMobileGP* application);

    std::unique_ptr<IMultimediaComponent> getMultimediaComponent(IFicheInfo* sheet) override;
    QString getMultimediaID(const SearchResultModelPtr& srm, const pugi::xml_node& answer) override;
    std::optional<ParamDB> getParamDBForInfo(const QString& infoName) const;
    // The entry found by the last key computation.
    const std::optional<ParamDB>& latestParamDB() const { return m_latestParamDB; }

    QString getUploadDir() override;
    void onUploadComplete() override;
    void onMultimediaSaved(const QString& hash) override;

    // Registers an uploaded file in the database. False, with nothing sent,
    // when no entry has the sender's folder as its local path.
    bool uploadInDB(const MultimediaSender& sender, RequestCallback callback,
                    std::optional<QVariantList> callbackArgs = std::nullopt, const QString& refValue = QString());
    // The same from the names a sender computed (its filesName, extension
    // and imgUrl), kept from an upload of an earlier run.
    bool uploadInDB(const QString& filesName, const QString& extension, const QString& imgUrl,
                    RequestCallback callback, std::optional<QVariantList> callbackArgs = std::nullopt,
                    const QString& refValue = QString());
    void onMultimediaDBUpload(const XmlAnswer& answer);
    // Opens the sheet of that record in edit mode.
    void openEmptyInfo(const QString& id, const QString& infoName);

    bool storesForDatabase() const override { return true; }

private:
    QList<ParamDB> paramDBs() const;

    std::optional<ParamDB> m_latestParamDB;
};
