/*
 * Carries an information sheet from the request to open it to a filled pop-up, and its edits back
 * to the server or to the offline store. Opening is a chain of events: OPEN_INFO leads to GET_VIEW
 * when no view is given, then to GET_DATA, whose answer ends in getDataFromOrvikHandler and a
 * DATA_RECEIVED event. Saving goes from validateEntries through GET_EDITION_POSTDATA to
 * validateEntriesHandler, or to offlineSave when the connection pool is offline. Answers come
 * after the caller has returned, so each request keeps its own event copy and watches its view.
 * Views built here are owned by m_factoryViews until they are settled and a newer one is made.
 */
#include "infosheet/sheet/FicheInfoManagerBase.h"

#include "app/shell/ApplicationManager.h"
#include "app/config/ApplicationTheme.h"
#include "app/ports/IFicheInfo.h"
#include "app/plugins/IPluginManager.h"
#include "app/config/MainConfig.h"
#include "app/config/ParamsConfig.h"
#include "infosheet/rows/ChoiceEntry.h"
#include "infosheet/sheet/FicheInfoDataParserBase.h"
#include "infosheet/sheet/FicheInfoEvent.h"
#include "infosheet/geocoding/GeocodingManagerBase.h"
#include "infosheet/sheet/IFicheInfoData.h"
#include "infosheet/sheet/IFicheInfoFactory.h"
#include "infosheet/rows/IUIFicheInfoRow.h"
#include "infosheet/validation/ValidatorChecker.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/net/FormatterFactory.h"
#include "protocol/net/IFormatterFactory.h"
#include "protocol/net/RequestManager.h"
#include "protocol/model/User.h"
#include "protocol/ui/VyAlert.h"
#include "storage/sql/ConnectionPool.h"

#include <QCoreApplication>
#include <QHash>
#include <QMetaObject>
#include <QSet>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstring>
#include <exception>

namespace {

const QString NO_SRM_LOG = QStringLiteral("Impossible de déterminer le SRM");

// A request's own copy of its event, for the answer that comes later; the
// flag for adding travels with it.
std::shared_ptr<FicheInfoEvent> keepEvent(const FicheInfoEvent& event)
{
    // The view is copied as a plain pointer and may die before the answer. Both users of the copy
    // therefore overwrite it with what their ViewGuard returns before handing the event on.
    auto kept = std::make_shared<FicheInfoEvent>(event.type(), event.srm(), event.view(), event.isEdition(),
                                                 event.joinParams(), event.postEditionData());
    kept->setIsForAdding(event.isForAdding());
    return kept;
}

// Watches a sheet component across a request: none once its widget is gone.
class ViewGuard {
public:
    // The widget stands for the life of the whole component: QPointer clears itself when the
    // widget is destroyed, and from then on m_view is never given out. A null view gives a guard
    // that always returns null.
    explicit ViewGuard(IFicheInfo* view) : m_view(view), m_widget(view ? view->asWidget() : nullptr) {}
    IFicheInfo* get() const { return m_widget ? m_view : nullptr; }

private:
    IFicheInfo* m_view;
    QPointer<QWidget> m_widget;
};

// Lives in a queued request's callback: when the queue drops the request
// without having called back (an empty, broken or ERROR answer, a give-up),
// `unanswered` runs on a later turn, outside the queue's own handling.
class AnswerWatch {
public:
    AnswerWatch(QObject* context, std::function<void()> unanswered)
        : m_context(context), m_unanswered(std::move(unanswered))
    {
    }
    // Runs when the last shared copy of the watch goes, normally with the queue's callback. The
    // local copy in the sending method is gone by then, because that method has returned.
    ~AnswerWatch()
    {
        // Nothing is scheduled after a real answer, once the context is destroyed, or while the
        // application is shutting down and has no event loop to run the timer.
        if (m_answered || !m_context || !QCoreApplication::instance())
            return;
        // The context is passed to the timer too, so the callback is dropped if the context dies
        // between this line and the next turn.
        QTimer::singleShot(0, m_context.data(), std::move(m_unanswered));
    }
    // A copy would have its own m_answered flag and would report a missing answer a second time,
    // so the watch is only shared through a shared_ptr.
    AnswerWatch(const AnswerWatch&) = delete;
    AnswerWatch& operator=(const AnswerWatch&) = delete;
    void answered() { m_answered = true; }

private:
    QPointer<QObject> m_context;
    std::function<void()> m_unanswered;
    bool m_answered = false;
};

void dispatchOn(FicheInfoManagerBase* manager, const QString& type, const FicheInfoEvent& from)
{
    // Only these five things pass to the next stage. The values to save and the flag for adding do
    // not: getDataFromOrvik works the flag out again from the empty champGeo.
    FicheInfoEvent next(type, from.srm(), from.view(), from.isEdition(), from.joinParams());
    manager->dispatchEvent(next);
}

} // namespace

FicheInfoManagerBase::FicheInfoManagerBase(QObject* parent)
    : IFicheInfoManager(parent), m_ownParser(std::make_unique<FicheInfoDataParserBase>())
{
    // The stages call each other only through these events, so dispatching GET_DATA with a view
    // enters the chain there and skips the factory.
    addEventListener(FicheInfoEvent::OPEN_INFO, this, &FicheInfoManagerBase::openInfoHandler);
    addEventListener(FicheInfoEvent::OPEN_EMPTY_INFO, this, &FicheInfoManagerBase::openEmptyInfoHandler);
    addEventListener(FicheInfoEvent::GET_VIEW, this, &FicheInfoManagerBase::getViewHandler);
    addEventListener(FicheInfoEvent::GET_DATA, this, &FicheInfoManagerBase::getDataHandler);
    addEventListener(FicheInfoEvent::GET_PDF, this, &FicheInfoManagerBase::getPDFHandler);
    addEventListener(FicheInfoEvent::GET_WORD, this, &FicheInfoManagerBase::getWordHandler);
    addEventListener(FicheInfoEvent::GET_HTML, this, &FicheInfoManagerBase::getHtmlHandler);
    addEventListener(FicheInfoEvent::GET_EDITION_POSTDATA, this, &FicheInfoManagerBase::getEditionPostDataHandler);
}

// Defaulted here, where the parser and IFicheInfo are complete types, as the unique_ptr members
// need in order to delete what they own.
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
    // A parser set from outside wins over the built-in one, which stays in place as the fallback
    // when the outside one is null.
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
    // Any missing link gives DEFAULT_MAP_SIZE: no manager, a manager that is not an
    // ApplicationManager, no main config, no parameters or an empty size.
    const auto* manager = qobject_cast<const ApplicationManager*>(m_applicationManager.data());
    const MainConfig* config = manager ? manager->mainConfig() : nullptr;
    const std::shared_ptr<ParamsConfig> params = config ? config->paramsConfig() : nullptr;
    if (!params || params->infoMapSize.isEmpty())
        return DEFAULT_MAP_SIZE;
    return params->infoMapSize;
}

void FicheInfoManagerBase::openInfo(const SearchResultModelPtr& result, IFicheInfo* ficheInfo)
{
    // The event lives on the stack and is gone when this method returns, which is why a request
    // copies it with keepEvent instead of holding a reference.
    FicheInfoEvent event(FicheInfoEvent::OPEN_INFO, result, ficheInfo);
    dispatchEvent(event);
}

void FicheInfoManagerBase::openInfoSheet(const SearchResultModelPtr& result, bool isEdition)
{
    // The null view is what sends openInfoHandler to GET_VIEW, so that the factory builds a body
    // for this sheet.
    FicheInfoEvent event(FicheInfoEvent::OPEN_INFO, result, nullptr, isEdition);
    dispatchEvent(event);
}

void FicheInfoManagerBase::openInfoHandler(FicheInfoEvent& request)
{
    // Every early exit between opening and sending the request calls releaseApplication, because
    // no answer will come to end the opening. A new exit on this path has to do the same.
    if (!request.srm()) {
        DebugLogger::error(NO_SRM_LOG, this, QStringLiteral("openInfoHandler"));
        releaseApplication();
        return;
    }
    dispatchOn(this, request.view() ? FicheInfoEvent::GET_DATA : FicheInfoEvent::GET_VIEW, request);
}

void FicheInfoManagerBase::openEmptyInfoHandler(FicheInfoEvent& request)
{
    DebugLogger::info(QStringLiteral("Ouverture d'une fiche info vide (pour ajout)..."), this,
                      QStringLiteral("openEmptyInfoHandler"));
    // An empty sheet takes the same path as a filled one. What sets it apart is its empty
    // champGeo, which getDataFromOrvik tests when it builds the command.
    openInfoHandler(request);
}

void FicheInfoManagerBase::getViewHandler(FicheInfoEvent& request)
{
    const QString method = QStringLiteral("getViewHandler");
    if (!m_ficheInfoFactory) {
        DebugLogger::error(QStringLiteral("Impossible de récupérer la FicheInfoFactory pour la construction de la view"),
                           this, method);
        releaseApplication();
        return;
    }
    // The pointer is raw, and ownership passes to m_factoryViews in keepFactoryView below, so
    // nothing else may delete this view.
    IFicheInfo* view = m_ficheInfoFactory->getView(request);
    if (!view) {
        DebugLogger::error(
            QStringLiteral("Impossible de récupérer la view par la FicheInfoFactory pour la construction de la view"),
            this, method);
        releaseApplication();
        return;
    }
    // On no screen: the manager keeps it.
    keepFactoryView(view, false);
    // The view has to be in the request before the dispatch, since dispatchOn copies it from there
    // into the GET_DATA event.
    request.setView(view);
    dispatchOn(this, FicheInfoEvent::GET_DATA, request);
}

void FicheInfoManagerBase::getDataHandler(FicheInfoEvent& request)
{
    if (!request.srm()) {
        DebugLogger::error(NO_SRM_LOG, this, QStringLiteral("getDataHandler"));
        releaseApplication();
        return;
    }
    // A virtual call: FicheInfoManager overrides it to choose between the server and the local
    // stores. The srm is checked before it because the method dereferences it at once.
    getDataFromOrvik(request);
}

void FicheInfoManagerBase::getDataFromOrvik(FicheInfoEvent& event)
{
    const QString method = QStringLiteral("getDataFromOrvik");
    const SearchResultModel& srm = *event.srm();
    if (!event.view()) {
        DebugLogger::error(QStringLiteral("Impossible de déterminer la vue pour la fiche info: ")
                               + srm.finalInfoSheetName(),
                           this, method);
        releaseApplication();
        return;
    }
    // The view's own size comes first, then the configured one, then DEFAULT_MAP_SIZE through
    // mapSize().
    QString size = event.view()->getMapSize();
    if (size.isEmpty())
        size = mapSize();

    IFormatterFactory* formatter = FormatterFactory::getInstance();
    QString command;
    // champGeo decides the kind of request: with a value the existing object's sheet is asked for,
    // and without one an empty form for an addition, which needs the join parameters.
    if (!srm.champGeo().isEmpty()) {
        // An absent name goes out empty, never as a "null" text.
        const QString first = srm.name().isNull() ? QString("") : srm.name();
        command = formatter->createInformationAlphaCommand(srm.finalInfoSheetName(), srm.champGeo(), size,
                                                           event.isEdition(), first, srm.value(), QString(),
                                                           srm.isOnSearchName());
    } else {
        DebugLogger::info(QStringLiteral("Demande de fiche info vide pour ajout..."), this, method);
        // Set before keepEvent runs below, so that the copy carries it and the answer handler can
        // pass it to the sheet. Set later, the form would be saved as an update instead of an
        // addition.
        event.setIsForAdding(true);
        if (!event.joinParams()) {
            DebugLogger::error(QStringLiteral("Impossible de récupérer les paramètres de jointures"), this, method);
            releaseApplication();
            return;
        }
        const UIFicheInfoJoinParameters& join = *event.joinParams();
        command = formatter->createInformationAlphaJoinEmptyCommand(join.joinfield, join.joininfosheet,
                                                                    join.joinvalue);
    }
    // The copy is taken only here, once the event has its final state.
    const std::shared_ptr<FicheInfoEvent> kept = keepEvent(event);
    const auto guard = std::make_shared<ViewGuard>(event.view());
    QPointer<FicheInfoManagerBase> self(this);
    // Kept as an address to compare with and never dereferenced, so it does no harm if the view
    // has been destroyed by the time the watch fires.
    const IFicheInfo* asked = event.view();
    // Without an answer getDataFromOrvikHandler never runs, so the watch settles the view in its
    // place. Otherwise the view would stay in m_factoryViews as still awaited and never be
    // released.
    const auto watch = std::make_shared<AnswerWatch>(this, [self, asked] {
        if (self)
            self->settleFactoryView(asked);
    });
    RequestManager::getInstance()->sendRequest(command, [self, kept, guard, watch](const XmlAnswer& answer) {
        // Comes before the test on the manager: any call of this callback counts as an answer,
        // even when nobody is left to use it.
        watch->answered();
        if (!self)
            return;
        // If the view died while waiting, this sets null, and the handler logs it and stops.
        kept->setView(guard->get());
        self->getDataFromOrvikHandler(answer, kept.get());
    });
}

void FicheInfoManagerBase::keepFactoryView(IFicheInfo* view, bool settled)
{
    // Settled views are destroyed here, before the new one is added; views still awaiting an
    // answer stay. For example, A is waiting when B is made, so A stays; A's answer settles it;
    // making C then destroys A and keeps B if B is still waiting.
    std::erase_if(m_factoryViews, [](const FactoryView& made) { return made.settled; });
    m_factoryViews.push_back({std::unique_ptr<IFicheInfo>(view), settled});
}

void FicheInfoManagerBase::settleFactoryView(const IFicheInfo* view)
{
    // A view the manager does not own matches no entry, so callers may pass any view, including
    // one supplied by the caller of openInfo.
    for (FactoryView& made : m_factoryViews)
        if (made.view.get() == view)
            made.settled = true;
}

void FicheInfoManagerBase::getDataFromOrvikHandler(const XmlAnswer& sheet, FicheInfoEvent* event)
{
    const QString method = QStringLiteral("getDataFromOrvikHandler");
    if (!event) {
        DebugLogger::error(QStringLiteral("Impossible de déterminer l'objet FicheInfoEvent"), this, method);
        return;
    }
    // Also the normal end for a sheet that was closed while its request was running: the guard has
    // then put null in the event.
    if (!event->view() || !event->srm()) {
        DebugLogger::error(QStringLiteral("Impossible de déterminer la view de l'objet FicheInfoEvent"), this, method);
        return;
    }
    // Its request is over: a body the factory made may go once a newer one is made.
    settleFactoryView(event->view());
    const SearchResultModelPtr& srm = event->srm();
    // An empty form has no identifier until the server gives one in INFO/ALPHAJ. It is written
    // into the shared model, so whoever holds the same srm sees it too.
    if (srm->champGeo().isEmpty())
        srm->setChampGeo(SearchResultModel::textContent(sheet.root().child("INFO").child("ALPHAJ")));

    IFicheInfo* target = event->view();
    // A pop-up is filled directly. Any other view only serves as the model for a new pop-up of the
    // same class, which becomes the target.
    if (!target->isPopUp()) {
        target = popUpFor(*event->view());
        if (!target) {
            DebugLogger::error(QStringLiteral("Impossible de créer la fiche info en pop-up"), this, method);
            return;
        }
    }
    // From here on only `target` may be used: the view in the event was settled above, and
    // popUpFor may have destroyed it when it stored the new pop-up. The target gets its context
    // first because the parser receives it as an argument.
    target->setJoinParams(event->joinParams());
    target->setFicheInfoManager(this);
    target->setSrm(srm);
    target->setSourceXML(sheet);
    target->setIsEdition(event->isEdition());
    target->setIsForAdding(event->isForAdding());

    const QString parseFailed = QStringLiteral("Erreur lors du parse de la fiche info. Abort");
    FicheInfoDataPtr data;
    try {
        data = ficheInfoDataParser()->parseXML(sheet.root(), target, event->isEdition());
    } catch (const std::exception& error) {
        // A local read hands its sheet on from a timer: nothing above would catch it.
        DebugLogger::error(parseFailed + QStringLiteral(": ") + QString::fromUtf8(error.what()), this, method);
        return;
    }
    if (!data) {
        DebugLogger::error(parseFailed, this, method);
        return;
    }
    // Reached only with parsed data. After a failed parse the target keeps whatever data it had
    // and no DATA_RECEIVED goes out.
    target->setDataToLoad(data);
    // The opener is the sheet this one was joined from; validateEntriesHandler reloads it after a
    // successful save.
    if (event->joinParams()) {
        DebugLogger::info(QStringLiteral("Set de la fiche info appelante..."), this, method);
        target->setOpener(event->joinParams()->opener());
    }
    // Sheets read locally come through this same handler by way of handOnLater. Requiring both the
    // network and the online pool keeps them from being written back as if they were fresh.
    if (RequestManager::IS_ONLINE && ConnectionPool::CONNECTION_POOL_TYPE == ConnectionPool::ONLINE)
        registerInfoSheet(sheet, event->isEdition());
    // Listeners receive the pop-up that was filled, which may differ from the view the request was
    // made with.
    FicheInfoEvent received(FicheInfoEvent::DATA_RECEIVED, srm, target);
    dispatchEvent(received);
}

IFicheInfo* FicheInfoManagerBase::popUpFor(const IFicheInfo& view)
{
    // The class is read before keepFactoryView can destroy `view`. newInstance gives null when the
    // class has no invokable constructor without arguments; the cast then fails as well, and
    // deleting null does nothing.
    const QMetaObject* type = view.getClass();
    QObject* made = type ? type->newInstance() : nullptr;
    auto* popUp = dynamic_cast<IFicheInfo*>(made);
    if (!popUp) {
        delete made;
        return nullptr;
    }
    // Stored as settled from the start, since no request is waiting for this pop-up: it lives
    // until the next view is made.
    keepFactoryView(popUp, true);
    popUp->asWidget()->show();
    return popUp;
}

// Works in two passes: the validators of the editable rows run first, and only if all pass are the
// values gathered and sent on as GET_EDITION_POSTDATA. A failed check leaves the form untouched.
void FicheInfoManagerBase::validateEntries(const QList<std::shared_ptr<IUIFicheInfoElement>>& elements,
                                           const SearchResultModelPtr& srm, IFicheInfo* ficheInfo)
{
    const QString method = QStringLiteral("validateEntries");
    if (!srm) {
        DebugLogger::error(NO_SRM_LOG, this, method);
        return;
    }
    DebugLogger::info(QStringLiteral("Validation des champs de la fiche info id: ") + srm->champGeo(), this, method);
    ValidatorChecker checker;
    for (const auto& element : elements) {
        const auto* row = dynamic_cast<const IUIFicheInfoRow*>(element.get());
        if (!row || !row->getIsEditable())
            continue;
        // The label goes with each validator so that the checker can tell which field it belongs
        // to.
        for (InputValidator* validator : row->getValidators())
            checker.addValidator(validator, row->getLabel());
    }
    if (!checker.checkValidation()) {
        DebugLogger::info(QStringLiteral("Validation échouée"), this, method);
        return;
    }
    DebugLogger::info(QStringLiteral("Validation OK"), this, method);

    FicheInfoEvent::PostEditionData values;
    for (const auto& element : elements) {
        // Unlike the validation pass, this one takes read-only rows too. A row with several values
        // adds one pair for each, all under the same name.
        const auto* row = dynamic_cast<const IUIFicheInfoRow*>(element.get());
        if (!row)
            continue;
        for (const QVariant& value : row->getValues()) {
            // An empty text (a control shows none as null) is a value: saved as empty, never left out.
            if (value.metaType() == QMetaType::fromType<QString>()) {
                const QString text = value.toString();
                values.append({row->getName(), text.isNull() ? QString("") : text});
                continue;
            }
            // For anything that is not a text, a null result means there is nothing to post, and
            // the pair is left out.
            const QString posted = ChoiceEntry::postedValue(value);
            if (!posted.isNull())
                values.append({row->getName(), posted});
        }
    }
    const std::shared_ptr<User> user = FormatterFactory::getInstance()->user();
    // Appended to every save, with an empty name when no user is known. changedValues never
    // filters this field out.
    values.append({USER_FIELD, user ? user->name() : QString("")});
    FicheInfoEvent save(FicheInfoEvent::GET_EDITION_POSTDATA, srm, ficheInfo, false, nullptr, values);
    dispatchEvent(save);
}

QString FicheInfoManagerBase::updateFieldsText(const FicheInfoEvent::PostEditionData& values)
{
    QStringList pieces;
    // An empty value keeps its place: the pairs A/1 and B/empty become "A=1", the separator, then
    // "B=".
    for (const auto& [name, value] : values)
        pieces << name + QLatin1Char('=') + value.toString();
    return pieces.join(UPDATE_FIELDS_SEPARATOR);
}

void FicheInfoManagerBase::getEditionPostDataHandler(FicheInfoEvent& request)
{
    if (!request.srm()) {
        DebugLogger::error(NO_SRM_LOG, this, QStringLiteral("getEditionPostDataHandler"));
        return;
    }
    const SearchResultModel& srm = *request.srm();
    IFicheInfo* view = request.view();
    const FicheInfoDataPtr data = view ? view->dataToLoad() : nullptr;
    const QString infoName = srm.infoName();
    // The identifier read from the loaded sheet is preferred; champGeo stands in when there is no
    // view, no data or an empty ident.
    const QString ident = data && !data->ident().isEmpty() ? data->ident() : srm.champGeo();

    // The pool type alone decides here, not the state of the network: in offline work a save
    // becomes a pending edit even if the server could be reached.
    if (ConnectionPool::CONNECTION_POOL_TYPE == ConnectionPool::OFFLINE) {
        offlineSave(request, infoName, ident);
        return;
    }
    IFormatterFactory* formatter = FormatterFactory::getInstance();
    // An addition is sent without an identifier, as the object does not exist on the server yet.
    // Every other save, including one without a view, is an update of `ident`.
    const QString command = view && view->isForAdding()
                                ? formatter->createInfoSheetAddCommand(infoName, IFormatterFactory::DEFAULT_STATE,
                                                                       request.postEditionData())
                                : formatter->createInfoSheetUpdateCommand(infoName, ident,
                                                                          IFormatterFactory::DEFAULT_STATE,
                                                                          request.postEditionData());
    const auto guard = std::make_shared<ViewGuard>(view);
    QPointer<FicheInfoManagerBase> self(this);
    // Dropped by the queue without a usable answer (empty, broken, ERROR, given up): the user hears of it.
    const auto watch = std::make_shared<AnswerWatch>(this, [self, guard] {
        if (self)
            self->saveNotAnswered(guard->get());
    });
    RequestManager::getInstance()->sendRequest(command, [self, guard, watch](const XmlAnswer& answer) {
        watch->answered();
        if (self)
            self->validateEntriesHandler(answer, guard->get());
    });
}

void FicheInfoManagerBase::saveNotAnswered(IFicheInfo* ficheInfo)
{
    DebugLogger::error(QStringLiteral("Edition de fiche info échouée : pas de réponse exploitable du serveur"), this,
                       QStringLiteral("validateEntriesHandler"));
    // The view may have been closed while the save was running. Its failure callback is then
    // skipped, but the user is still told.
    if (ficheInfo) {
        if (const std::function<void()> failure = ficheInfo->onEditionFailure())
            failure();
    }
    // A toast: the queue may already have opened a message of its own about the server.
    VyAlert::infoLight(SAVE_NOT_ANSWERED_MESSAGE);
}

bool FicheInfoManagerBase::isSaveAccepted(const XmlAnswer& answer)
{
    // Exactly one child, CODE (or code) "1": anything beside it may say the save did not go through.
    pugi::xml_node only;
    // Blank text and comments are skipped and any second child refuses the answer. So CODE "1"
    // alone is accepted, CODE "1" followed by a MESSAGE is refused, and so is an answer with no
    // child, because `only` then stays null and is not an element.
    for (const pugi::xml_node& child : answer.root().children()) {
        const bool blank = child.type() == pugi::node_pcdata
                           && QString::fromUtf8(child.value()).trimmed().isEmpty();
        if (blank || child.type() == pugi::node_comment)
            continue;
        if (only)
            return false;
        only = child;
    }
    if (only.type() != pugi::node_element
        || (std::strcmp(only.name(), "CODE") != 0 && std::strcmp(only.name(), "code") != 0))
        return false;
    return SearchResultModel::textContent(only) == QLatin1String("1");
}

bool FicheInfoManagerBase::continuesAfterJoinedAddition(const QString& infoName) const
{
    // Without a theme or a style the answer is no, and the sheet of a joined addition closes after
    // the save.
    const ApplicationInterfaceStyle* style = m_applicationTheme ? m_applicationTheme->interfaceStyle() : nullptr;
    return style && style->joinDataValidateContinueInfoNames.contains(infoName);
}

void FicheInfoManagerBase::validateEntriesHandler(const XmlAnswer& answer, IFicheInfo* ficheInfo)
{
    const QString method = QStringLiteral("validateEntriesHandler");
    if (!ficheInfo) {
        DebugLogger::error(QStringLiteral("Impossible de recharger la donnée de la view"), this, method);
        return;
    }
    // Nothing is reloaded on a refusal, as a reload would replace what the user typed with the
    // stored values.
    if (!isSaveAccepted(answer)) {
        DebugLogger::error(QStringLiteral("Edition de fiche info échouée"), this, method);
        if (const std::function<void()> failure = ficheInfo->onEditionFailure())
            failure();
        // The form keeps the user's entries; the user is told why nothing changed.
        const QString reason = SearchResultModel::textContent(answer.root().child("MESSAGE")).trimmed();
        VyAlert::info(reason.isEmpty() ? SAVE_REFUSED_MESSAGE : SAVE_REFUSED_MESSAGE + QStringLiteral("\n") + reason);
        return;
    }
    const SearchResultModelPtr srm = ficheInfo->srm();
    // Listeners hear of the success before any sheet is reloaded or removed, so the view in this
    // event is still in place.
    FicheInfoEvent success(UPDATE_SUCCESS, srm, ficheInfo, true, ficheInfo->joinParams());
    dispatchEvent(success);
    DebugLogger::info(QStringLiteral("Edition de fiche info effectuée avec success"), this, method);

    bool addition = false;
    if (IFicheInfo* opener = ficheInfo->opener()) {
        DebugLogger::info(QStringLiteral("Rechargement de la fiche information appelante..."), this, method);
        opener->reload();
        // Read before the next line clears it. Clearing it makes a further save from this sheet an
        // update; otherwise getEditionPostDataHandler would create the object a second time.
        // Without an opener `addition` stays false and the sheet is simply reloaded.
        addition = ficheInfo->isForAdding();
        ficheInfo->setIsForAdding(false);
    }
    if (addition) {
        if (srm && continuesAfterJoinedAddition(srm->infoName())) {
            VyAlert::infoLight(QStringLiteral("Mise à jour a été effectuée avec succès"));
            // The event already has a view, so openInfoHandler goes straight to GET_DATA and no
            // new body is asked of the factory.
            FicheInfoEvent again(FicheInfoEvent::OPEN_INFO, srm, ficheInfo, true, ficheInfo->joinParams());
            dispatchEvent(again);
        } else {
            ficheInfo->removeMe();
        }
        // A joined addition ends here: its sheet has been removed or opened again, so neither the
        // reload nor the success callback below applies.
        return;
    }
    ficheInfo->reload();
    if (const std::function<void()> done = ficheInfo->onEditionSuccess())
        done();
}

void FicheInfoManagerBase::offlineSave(FicheInfoEvent& event, const QString& infoName, const QString& ident)
{
    // Stops before anything is built; `written` is never called in this case.
    if (!canStoreOffline())
        return;
    const SearchResultModelPtr srm = event.srm();
    const QString alphaJ = srm->champGeo();
    // A null hash, as opposed to a string, means that champGeo has no addition prefix and the
    // object already exists on the server.
    const QString hash = additionHash(alphaJ);
    const bool added = !hash.isNull();
    // An existing object's edit carries what the user changed only: an older
    // copy's value of an untouched field would overwrite a newer one on the server.
    // An object added offline has no server values yet: all of them travel.
    const IFicheInfo* view = event.view();
    const QString updateFields = updateFieldsText(
        !added && view ? changedValues(event.postEditionData(), view->sourceXML()) : event.postEditionData());
    const auto guard = std::make_shared<ViewGuard>(event.view());
    QPointer<FicheInfoManagerBase> self(this);
    // Told only once what was typed is on the device; a failed write keeps the form as it is.
    const auto written = [self, guard, added, srm](bool ok) {
        if (self)
            self->offlineSaveWritten(ok, guard->get(), added, srm);
    };
    // A store that returns false must not call `written` itself, or the failure would be shown
    // twice. The timer reports it on a later turn, as an asynchronous write would.
    if (!storeOfflinePostData(infoName, hash, alphaJ, updateFields, written, ident))
        QTimer::singleShot(0, this, [written] { written(false); });
}

FicheInfoEvent::PostEditionData FicheInfoManagerBase::changedValues(const FicheInfoEvent::PostEditionData& values,
                                                                    const XmlAnswer& loaded)
{
    // With no loaded sheet to compare against, every value counts as changed.
    if (!loaded.isXml())
        return values;
    // Values are grouped by name because a field with several values is compared as a whole, in
    // the order posted.
    QHash<QString, QStringList> posted;
    for (const auto& [name, value] : values)
        posted[name] << value.toString();
    QSet<QString> unchanged;
    for (auto it = posted.constBegin(); it != posted.constEnd(); ++it) {
        // Not a field of the sheet, so it is never compared and always stays in the edit.
        if (it.key() == USER_FIELD)
            continue;
        const QByteArray wanted = it.key().toUtf8();
        const pugi::xml_node field = loaded.root().find_node([&wanted](const pugi::xml_node& node) {
            return std::strcmp(node.name(), "VALEUR_INFO") == 0 && wanted == node.child("NAME").child_value();
        });
        // A field the loaded sheet does not know cannot be shown to be unchanged, so it is sent.
        if (!field)
            continue;
        QList<pugi::xml_node> stored;
        for (const pugi::xml_node& val : field.child("COL_VALEUR").children("VAL"))
            stored << val;
        // A value was added or removed, so the field has changed and there is no need to compare
        // the texts.
        if (stored.size() != it.value().size())
            continue;
        bool same = true;
        for (int i = 0; same && i < stored.size(); ++i) {
            const pugi::xml_node& val = stored.at(i);
            const QString now = it.value().at(i);
            // A choice keeps its current value in a CUR_VAL child; every other kind has it
            // directly as the text of VAL.
            const bool choice = std::strcmp(val.attribute("type").value(), "filter") == 0;
            QString before = SearchResultModel::textContent(choice ? val.child("CUR_VAL") : val);
            // A check box reads "1" as checked and gives "true".
            if (std::strcmp(val.attribute("fieldType").value(), "boolean") == 0)
                before = before == QLatin1String("true") || before.trimmed().toDouble() == 1.0 ? QStringLiteral("true")
                                                                                               : QStringLiteral("false");
            // A read-only row gives the text it shows.
            const QString display = QString::fromUtf8(val.attribute("display").value());
            // The empty test matters because a missing display attribute reads as an empty text: a
            // field the user has just emptied would otherwise pass for unchanged.
            same = now == before || (!display.isEmpty() && now == display);
        }
        if (same)
            unchanged.insert(it.key());
    }
    FicheInfoEvent::PostEditionData changed;
    // The original order is kept, and a changed field goes with all its values: stored a, b and
    // posted a, c sends both a and c.
    for (const auto& record : values)
        if (!unchanged.contains(record.first))
            changed.append(record);
    return changed;
}

void FicheInfoManagerBase::offlineSaveWritten(bool ok, IFicheInfo* view, bool added, const SearchResultModelPtr& srm)
{
    // The sheet is neither reloaded nor closed on a failure, so what was typed is still there for
    // another try.
    if (!ok) {
        DebugLogger::error(QStringLiteral("Modification hors-ligne non écrite sur l'appareil"), this,
                           QStringLiteral("offlineSave"));
        VyAlert::error(OFFLINE_WRITE_FAILED_MESSAGE);
        return;
    }
    // The view may be gone by now; the message and the marker below do not depend on it.
    if (view) {
        if (added)
            view->removeMe();
        else
            view->reload();
    }
    // Without a theme the static default decides which of the two messages is shown.
    const CapabilitiesConfig* capabilities = m_applicationTheme ? m_applicationTheme->capabilitiesConfig() : nullptr;
    const bool hideParameters =
        capabilities ? capabilities->hideParameterWhenOffline : CapabilitiesConfig::hideParameterWhenOfflineStatic;
    VyAlert::info(hideParameters ? OFFLINE_SAVED_SHORT_MESSAGE : OFFLINE_SAVED_MESSAGE);
    // The object now waits to be sent: its proximity marker says so.
    if (m_proxSearchManager && srm)
        m_proxSearchManager->setMarkerAsHighlighted(*srm, true, true);
}

void FicheInfoManagerBase::removeMGEByHash(const QString&) {}

bool FicheInfoManagerBase::removeSRM(const SearchResultModelPtr&, std::function<void()>)
{
    // No command or store deletes an object: the caller tells the user.
    return false;
}

// Gives the three export formats one shared check of the srm; the member pointer selects the
// export to run once it has passed.
void FicheInfoManagerBase::exportHandler(FicheInfoEvent& request, void (FicheInfoManagerBase::*exporter)(FicheInfoEvent&),
                                         const QString& method)
{
    if (!request.srm()) {
        DebugLogger::error(NO_SRM_LOG, this, method);
        return;
    }
    (this->*exporter)(request);
}

void FicheInfoManagerBase::getPDFHandler(FicheInfoEvent& request)
{
    exportHandler(request, &FicheInfoManagerBase::getPDFExport, QStringLiteral("getPDFHandler"));
}

void FicheInfoManagerBase::getWordHandler(FicheInfoEvent& request)
{
    exportHandler(request, &FicheInfoManagerBase::getWordExport, QStringLiteral("getWordHandler"));
}

void FicheInfoManagerBase::getHtmlHandler(FicheInfoEvent& request)
{
    exportHandler(request, &FicheInfoManagerBase::getHtmlExport, QStringLiteral("getHtmlHandler"));
}

void FicheInfoManagerBase::getPDFExport(FicheInfoEvent&) {}

void FicheInfoManagerBase::getWordExport(FicheInfoEvent&) {}

void FicheInfoManagerBase::getHtmlExport(FicheInfoEvent&) {}

bool FicheInfoManagerBase::isAddition(const SearchResultModel& srm)
{
    // The prefix may stand anywhere in champGeo, not only at its start, just as additionHash looks
    // for it.
    return !srm.champGeo().isEmpty() && srm.champGeo().contains(GeocodingManagerBase::ID_ADDITION_PREFIX);
}

bool FicheInfoManagerBase::isSelection(const SearchResultModel& srm)
{
    return !srm.nameRech().isNull() && srm.nameRech().startsWith(SELECTION_PREFIX);
}

// Cuts the first addition prefix and, if present, the first MODEL_EMPTY_ADD marker out of
// champGeo: prefix + "abc" + marker gives "abc". Without the prefix it returns a null string,
// which offlineSave relies on to recognise existing objects.
QString FicheInfoManagerBase::additionHash(const QString& champGeo)
{
    if (!champGeo.contains(GeocodingManagerBase::ID_ADDITION_PREFIX))
        return QString();
    QString hash = champGeo;
    // indexOf cannot return -1 here, as the test above has found the prefix.
    hash.remove(hash.indexOf(GeocodingManagerBase::ID_ADDITION_PREFIX), GeocodingManagerBase::ID_ADDITION_PREFIX.size());
    if (const qsizetype at = hash.indexOf(MODEL_EMPTY_ADD); at >= 0)
        hash.remove(at, MODEL_EMPTY_ADD.size());
    return hash;
}

void FicheInfoManagerBase::registerInfoSheet(const XmlAnswer&, bool) {}

bool FicheInfoManagerBase::storeOfflinePostData(const QString&, const QString&, const QString&, const QString&,
                                                std::function<void(bool)>, const QString&)
{
    // This class has no store of its own; offlineSave turns the refusal into the message for a
    // failed write.
    return false;
}

void FicheInfoManagerBase::releaseApplication()
{
    RequestManager::getInstance()->releaseApplication();
}

// Sends a sheet that is already at hand through the same handler as a server answer, after
// delayMs; zero means the next turn of the event loop.
void FicheInfoManagerBase::handOnLater(const XmlAnswer& sheet, const FicheInfoEvent& event, int delayMs)
{
    const std::shared_ptr<FicheInfoEvent> kept = keepEvent(event);
    const auto guard = std::make_shared<ViewGuard>(event.view());
    // The lambda owns copies of the sheet and the event because the caller's may be gone by then.
    // With `this` as the timer's context it does not run once the manager is destroyed, so
    // capturing the bare pointer is enough.
    QTimer::singleShot(delayMs, this, [this, sheet, kept, guard] {
        kept->setView(guard->get());
        getDataFromOrvikHandler(sheet, kept.get());
    });
}
