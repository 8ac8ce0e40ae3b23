/*
 * Keeps uploaded files as database records, driven by the param_db entries of the parameters
 * answer. Computing a sheet's key picks the entry for its layer and holds it in m_latestParamDB;
 * the upload folder and the sheet opened after a save are read from that entry, so the key has to
 * be computed first. After an online upload the file is registered with the server, and a zero
 * status refreshes the panel's list and opens the sheet of the new record.
 */
#include "plugins/multimedia/MultimediaBrowserDBPlugin.h"

#include "plugins/multimedia/IMultimediaComponent.h"
#include "plugins/multimedia/MBController.h"
#include "plugins/multimedia/MultimediaComponentDB.h"
#include "plugins/multimedia/MultimediaPopUp.h"
#include "plugins/multimedia/MultimediaSender.h"

#include "infosheet/sheet/FicheInfoEvent.h"
#include "infosheet/sheet/FicheInfoManagerBase.h"

#include "app/ports/IFicheInfo.h"
#include "app/ports/IFicheInfoManager.h"
#include "app/shell/MobileConstants.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/net/FormatterFactory.h"
#include "protocol/net/RequestManager.h"
#include "protocol/util/XMLUtils.h"
#include "storage/sql/ConnectionPool.h"

MultimediaBrowserDBPlugin::MultimediaBrowserDBPlugin(OrvikMobileGP* application, QObject* parent)
    : MultimediaBrowserPluginBase(application, parent)
{
    setName(PLUGIN_NAME);
    // The flag is static, so creating this plugin switches it on for every user of
    // MultimediaPopUp.
    MultimediaPopUp::CAN_OPEN_MULTIMEDIA_INFO = true;
    // The base class sends its parameter request under this name and also marks the widgets it
    // adds with it, which tells them apart from those of the other variant.
    setGetParametersInstanceName(EXTENSION_ACTION);
}

PluginKind MultimediaBrowserDBPlugin::kind(OrvikMobileGP* application)
{
    return multimediaKind([application] { return std::make_unique<MultimediaBrowserDBPlugin>(application); });
}

std::unique_ptr<IMultimediaComponent> MultimediaBrowserDBPlugin::getMultimediaComponent(IFicheInfo* sheet)
{
    // The name is set here because the base class calls init() on the panel soon after; without a
    // sheet or a model it stays null.
    auto panel = std::make_unique<MultimediaComponentDB>(application());
    const SearchResultModelPtr srm = sheet ? sheet->srm() : nullptr;
    panel->infoName = srm ? srm->infoName() : QString();
    return panel;
}

QList<ParamDB> MultimediaBrowserDBPlugin::paramDBs() const
{
    // Read anew from the stored parameters on each call, so a refreshed answer takes effect at
    // once.
    QList<ParamDB> entries;
    if (!paramXML().isXml())
        return entries;
    for (const pugi::xml_node& node : XMLUtils::descendants(paramXML().root(), "param_db")) {
        ParamDB entry;
        entry.infoName = attributeText(node, "infoName");
        entry.fieldRef = attributeText(node, "fieldRef");
        entry.localPath = attributeText(node, "localPath");
        entry.localPathRoot = attributeText(node, "localPathRoot");
        entry.metaInfoName = attributeText(node, "metaInfoName");
        entries << entry;
    }
    return entries;
}

std::optional<ParamDB> MultimediaBrowserDBPlugin::getParamDBForInfo(const QString& infoName) const
{
    // When two entries carry the same name, the first one wins.
    for (const ParamDB& entry : paramDBs()) {
        if (entry.infoName == infoName)
            return entry;
    }
    return std::nullopt;
}

QString MultimediaBrowserDBPlugin::getMultimediaID(const SearchResultModelPtr& srm, const pugi::xml_node& answer)
{
    QString name = layerNameOf(answer);
    if (name.isEmpty() && srm)
        name = srm->infoName();
    // Assigned even when nothing matches, which clears the entry of the previous lookup;
    // getUploadDir() then returns a null string.
    m_latestParamDB = getParamDBForInfo(name);
    if (!m_latestParamDB)
        return QString();
    QString value;
    for (const pugi::xml_node& field : XMLUtils::descendants(answer, "VALEUR_INFO")) {
        // The first field whose NAME equals fieldRef gives the value, and the search stops there
        // even if that value is empty.
        if (XMLUtils::textContent(field.child("NAME")) != m_latestParamDB->fieldRef)
            continue;
        const pugi::xml_node val = field.child("COL_VALEUR").child("VAL");
        value = XMLUtils::textContent(val);
        // Integer fields keep their digits only, so a value formatted as "1 204" becomes the key
        // "1204".
        if (QLatin1String(val.attribute("fieldType").value()) == QLatin1String("int")) {
            value.removeIf([](QChar character) { return character < QLatin1Char('0') || character > QLatin1Char('9'); });
        }
        break;
    }
    return replaceSpecialCharacters(value);
}

QString MultimediaBrowserDBPlugin::getUploadDir()
{
    if (!m_latestParamDB)
        return QString();
    // Offline, localPath is the middle part between the disk path and the key. Online, root and
    // local path are joined as they stand, so a separator between them has to come from the
    // parameters.
    if (ConnectionPool::CONNECTION_POOL_TYPE == ConnectionPool::OFFLINE)
        return offlineUploadDir(m_latestParamDB->localPath);
    return m_latestParamDB->localPathRoot + m_latestParamDB->localPath;
}

void MultimediaBrowserDBPlugin::onUploadComplete()
{
    MultimediaBrowserPluginBase::onUploadComplete();
    // Registration needs the server, so offline the work ends with the base class's step.
    if (ConnectionPool::CONNECTION_POOL_TYPE == ConnectionPool::OFFLINE)
        return;
    const MultimediaSender* sender = currentSender();
    if (!sender)
        return;
    // The answer may arrive after the plugin is gone; the guarded pointer makes the callback do
    // nothing then.
    const QPointer<MultimediaBrowserDBPlugin> self(this);
    uploadInDB(
        *sender,
        [self](const XmlAnswer& answer) {
            if (self)
                self->onMultimediaDBUpload(answer);
        },
        std::nullopt, latestMultimediaKey());
}

bool MultimediaBrowserDBPlugin::uploadInDB(const MultimediaSender& sender, RequestCallback callback,
                                           std::optional<QVariantList> callbackArgs, const QString& refValue)
{
    return uploadInDB(sender.filesName, sender.extension, sender.imgUrl, std::move(callback), std::move(callbackArgs),
                      refValue);
}

bool MultimediaBrowserDBPlugin::uploadInDB(const QString& uploadedName, const QString& extension,
                                           const QString& folder, RequestCallback callback,
                                           std::optional<QVariantList> callbackArgs, const QString& refValue)
{
    const QString filesName = uploadedName + QLatin1Char('.') + extension;
    // An entry's localPath has to end with a backslash to match: the folder "photos" is looked up
    // as "photos\", and an entry written "photos" is not found.
    const QString imgUrl = folder + DIRECTORY_SEPARATOR;
    QString infoName;
    bool found = false;
    for (const ParamDB& entry : paramDBs()) {
        if (entry.localPath == imgUrl) {
            infoName = entry.infoName;
            found = true;
            break;
        }
    }
    // Registering under no sheet would leave a record nobody can find.
    if (!found) {
        DebugLogger::error(NO_PARAM_DB_LOG + imgUrl, this, QStringLiteral("uploadInDB"));
        return false;
    }
    IFormatterFactory* builder = FormatterFactory::getInstance();
    if (!builder)
        return false;
    const QString body = builder->createPluginCommand(EXTENSION_ACTION, {{PLUGIN_ACTION, DB_UPLOAD},
                                                                         {FIELD_INFO_NAME, infoName},
                                                                         {FIELD_REF_VALUE, refValue},
                                                                         {FIELD_FILES_NAME, filesName},
                                                                         {FIELD_IMG_URL, imgUrl}});
    RequestManager::getInstance()->sendRequest(body, std::move(callback), std::move(callbackArgs));
    return true;
}

void MultimediaBrowserDBPlugin::onMultimediaDBUpload(const XmlAnswer& answer)
{
    // Any status other than "0", a missing one included, ends here with the panel unchanged and no
    // sheet opened.
    const pugi::xml_node root = answer.root();
    if (attributeText(root.child("status"), "code") != QLatin1String("0"))
        return;
    // The image is now a record: the panel of the sheet shown asks its list
    // again, so the strip shows the photo just sent.
    if (IMultimediaComponent* panel = getActualMultimediaComponent();
        dynamic_cast<MultimediaComponentDB*>(panel) && panel->controller())
        panel->controller()->getRepertoriesFromServer(panel->getChampGeo());
    const pugi::xml_node elements = root.child("elements");
    openEmptyInfo(attributeText(elements.child("element"), "id"), attributeText(elements, "infoName"));
}

void MultimediaBrowserDBPlugin::openEmptyInfo(const QString& id, const QString& infoName)
{
    IFicheInfoManager* manager = sheetManager();
    if (!manager)
        return;
    auto srm = std::make_shared<SearchResultModel>();
    srm->setChampGeo(id);
    srm->setInfoName(infoName);
    FicheInfoEvent open(FicheInfoEvent::OPEN_INFO, srm, nullptr, true);
    manager->dispatchEvent(open);
}

void MultimediaBrowserDBPlugin::onMultimediaSaved(const QString& hash)
{
    const QString sheetName = m_latestParamDB ? m_latestParamDB->metaInfoName : QString();
    QString id = hash;
    // The base class puts this prefix in the key of an object that is itself a pending addition;
    // the id then takes the MODEL_EMPTY_ADD form instead of the bare hash.
    if (latestMultimediaKey().contains(MobileConstants::ID_ADDITION_PREFIX))
        id = FicheInfoManagerBase::MODEL_EMPTY_ADD + hash;
    openEmptyInfo(id, sheetName);
}
