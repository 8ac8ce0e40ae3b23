/*
 * Holds the collaborators of the sheet manager and supplies default behaviour for its operations.
 * Most operations and handlers do nothing, and those with a result report failure, so a subclass
 * has to override whatever it supports. The code that does work here recognises additions and
 * selections by the markers in a search result's fields, and extracts an addition's hash from its
 * identifier.
 */
#include "infosheet/FicheInfoManagerBase.h"

#include "app/ApplicationTheme.h"
#include "app/IApplicationManager.h"
#include "app/IPluginManager.h"
#include "protocol/RequestManager.h"

FicheInfoManagerBase::FicheInfoManagerBase(QObject* parent) : IFicheInfoManager(parent) {}

FicheInfoManagerBase::~FicheInfoManagerBase() = default;

IApplicationManager* FicheInfoManagerBase::applicationManager() const
{
    return m_applicationManager;
}

void FicheInfoManagerBase::setApplicationManager(IApplicationManager* manager)
{
    m_applicationManager = manager;
}

IPluginManager* FicheInfoManagerBase::pluginManager() const
{
    return m_pluginManager;
}

void FicheInfoManagerBase::setPluginManager(IPluginManager* manager)
{
    m_pluginManager = manager;
}

IFicheInfoDataParser* FicheInfoManagerBase::ficheInfoDataParser() const
{
    // An external parser takes precedence over the manager's own one, which stays in place and is
    // used again once the external pointer is null. The own parser is handed out as a bare pointer
    // and still belongs to the manager.
    return m_externalParser ? m_externalParser : m_ownParser.get();
}

ApplicationTheme* FicheInfoManagerBase::applicationTheme() const
{
    return m_applicationTheme;
}

void FicheInfoManagerBase::setApplicationTheme(ApplicationTheme* theme)
{
    m_applicationTheme = theme;
}

QString FicheInfoManagerBase::mapSize() const
{
    return DEFAULT_MAP_SIZE;
}

void FicheInfoManagerBase::openInfo(const SearchResultModelPtr&, IFicheInfo*) {}

void FicheInfoManagerBase::openInfoSheet(const SearchResultModelPtr&, bool) {}

void FicheInfoManagerBase::getDataFromOrvikHandler(const XmlAnswer&, FicheInfoEvent*) {}

void FicheInfoManagerBase::validateEntries(const QList<std::shared_ptr<IUIFicheInfoElement>>&,
                                           const SearchResultModelPtr&, IFicheInfo*)
{
}

void FicheInfoManagerBase::validateEntriesHandler(const XmlAnswer&, IFicheInfo*) {}

void FicheInfoManagerBase::removeMGEByHash(const QString&) {}

bool FicheInfoManagerBase::removeSRM(const SearchResultModelPtr&, std::function<void()>)
{
    // Nothing is removed, so the result is false and the callback is not run.
    return false;
}

void FicheInfoManagerBase::getPDFExport(FicheInfoEvent&) {}

void FicheInfoManagerBase::getWordExport(FicheInfoEvent&) {}

void FicheInfoManagerBase::getHtmlExport(FicheInfoEvent&) {}

bool FicheInfoManagerBase::isAddition(const SearchResultModel& srm)
{
    // The prefix may stand anywhere in champGeo, not just at its start; additionHash() uses the
    // same test.
    return !srm.champGeo().isEmpty() && srm.champGeo().contains(ID_ADDITION_PREFIX);
}

bool FicheInfoManagerBase::isSelection(const SearchResultModel& srm)
{
    // Unlike the addition test, the marker must open the name; a name with it further on is not a
    // selection.
    return !srm.nameRech().isNull() && srm.nameRech().startsWith(SELECTION_PREFIX);
}

QString FicheInfoManagerBase::additionHash(const QString& champGeo)
{
    // A null string means that champGeo is not an addition, so callers can test the result instead
    // of calling isAddition() first.
    if (!champGeo.contains(ID_ADDITION_PREFIX))
        return QString();
    QString hash = champGeo;
    // Cuts out the first occurrence only and keeps the text on both sides: the prefix followed by
    // "42" and MODEL_EMPTY_ADD leaves "42" after both removals.
    hash.remove(hash.indexOf(ID_ADDITION_PREFIX), ID_ADDITION_PREFIX.size());
    // This marker is optional and is searched for after the first removal, since its position may
    // have shifted.
    if (const qsizetype at = hash.indexOf(MODEL_EMPTY_ADD); at >= 0)
        hash.remove(at, MODEL_EMPTY_ADD.size());
    return hash;
}

bool FicheInfoManagerBase::isSaveAccepted(const XmlAnswer&)
{
    // By default no answer counts as an accepted save.
    return false;
}

void FicheInfoManagerBase::getDataFromOrvik(FicheInfoEvent&) {}

void FicheInfoManagerBase::registerInfoSheet(const XmlAnswer&, bool) {}

bool FicheInfoManagerBase::storeOfflinePostData(const QString&, const QString&, const QString&, const QString&,
                                                std::function<void()>, const QString&)
{
    // Reports that nothing was stored, without running the callback.
    return false;
}

void FicheInfoManagerBase::releaseApplication()
{
    // Acts on the shared RequestManager, so the release is not limited to this manager's own
    // requests.
    RequestManager::getInstance()->releaseApplication();
}

void FicheInfoManagerBase::openInfoHandler(Event&) {}
void FicheInfoManagerBase::openEmptyInfoHandler(Event&) {}
void FicheInfoManagerBase::getViewHandler(Event&) {}
void FicheInfoManagerBase::getDataHandler(Event&) {}
void FicheInfoManagerBase::getPDFHandler(Event&) {}
void FicheInfoManagerBase::getWordHandler(Event&) {}
void FicheInfoManagerBase::getHtmlHandler(Event&) {}
void FicheInfoManagerBase::getEditionPostDataHandler(Event&) {}
void FicheInfoManagerBase::offlineSave(FicheInfoEvent&, const QString&, const QString&) {}
