/*
 * Lays a parsed record out in a sheet body and turns the body's actions into events for its
 * manager or a navigator. A record set before the body is created is only stored;
 * creationComplete, reached at the latest on first show, lays it out, and later records are laid
 * out at once. Each layout filters the elements, disposes those no longer shown, and recomputes
 * the button flags from the edition mode and the record's rights. The edition mode must therefore
 * be set before the record is given.
 */
#include "infosheet/sheet/FicheInfo.h"

#include "app/ports/IFicheInfoManager.h"
#include "app/shell/MobileConstants.h"
#include "app/shell/NavigationEvent.h"
#include "infosheet/sheet/FicheInfoEvent.h"
#include "infosheet/rows/IUIFicheInfoRow.h"
#include "infosheet/layout/UIFicheInfoLayoutBasic.h"
#include "infosheet/layout/UIFicheInfoLayoutOptions.h"
#include "protocol/log/DebugLogger.h"

#include <QVBoxLayout>

#include <utility>

namespace {

FicheInfo::NavigatorProvider& defaultNavigator()
{
    static FicheInfo::NavigatorProvider provider;
    return provider;
}

// A single text of blanks, or nothing at all.
bool isEmptyValue(const QVariantList& values)
{
    if (values.isEmpty())
        return true;
    // One text of blanks counts as empty, but a number such as 0 or a list of two blank texts does
    // not.
    return values.size() == 1 && values.first().typeId() == QMetaType::QString
        && values.first().toString().trimmed().isEmpty();
}

} // namespace

void FicheInfo::setDefaultNavigator(NavigatorProvider provider)
{
    defaultNavigator() = std::move(provider);
}

FicheInfo::FicheInfo(QWidget* parent)
    : QWidget(parent), m_layout(new QVBoxLayout(this)), m_vboxContent(new QWidget(this)), m_mainContent(nullptr)
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addWidget(m_vboxContent);
    m_vboxContent->setObjectName(VBOX_CONTENT_NAME);
    auto* content = new QVBoxLayout(m_vboxContent);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    m_mainContent = new QWidget(m_vboxContent);
    m_mainContent->setObjectName(MAIN_CONTENT_NAME);
    content->addWidget(m_mainContent);
}

FicheInfo::~FicheInfo() = default;

void FicheInfo::setVisible(bool visible)
{
    QWidget::setVisible(visible);
}

void FicheInfo::setIncludeInLayout(bool include)
{
    m_includeInLayout = include;
    QSizePolicy policy = sizePolicy();
    // While included, the body keeps its room in the parent layout even when hidden; when
    // excluded, hiding it frees the space.
    policy.setRetainSizeWhenHidden(include);
    setSizePolicy(policy);
}

void FicheInfo::setFicheInfoManager(IFicheInfoManager* manager)
{
    // Null is ignored, so a manager once set stays until another replaces it.
    if (manager)
        m_ficheInfoManager = manager;
}

IFicheInfo* FicheInfo::opener() const
{
    // The raw interface pointer cannot tell when its object is gone; the guarded widget pointer
    // beside it can. Code must therefore read the opener through this method and not through the
    // field.
    return m_openerWidget ? m_opener : nullptr;
}

void FicheInfo::setOpener(IFicheInfo* opener)
{
    // The comparison uses the checked opener, so clearing one whose widget has already been
    // destroyed changes nothing and emits no signal.
    if (opener == this->opener())
        return;
    m_opener = opener;
    m_openerWidget = opener ? opener->asWidget() : nullptr;
    emit openerChanged();
}

void FicheInfo::setDataToLoad(const std::shared_ptr<IFicheInfoData>& data)
{
    m_dataToLoad = data;
    // Before creation only the last record written counts, since each call replaces the stored
    // one.
    if (m_created)
        loadDataModel(data);
}

void FicheInfo::creationComplete()
{
    if (m_created)
        return;
    if (m_dataToLoad)
        loadDataModel(m_dataToLoad);
    m_created = true;
}

void FicheInfo::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    creationComplete();
}

bool FicheInfo::hidden(IUIFicheInfoElement& element) const
{
    // Elements that are not rows, such as tables, are never hidden.
    auto* row = dynamic_cast<IUIFicheInfoRow*>(&element);
    if (!row)
        return false;
    if (FIELDS_TO_HIDE.contains(row->getLabel()))
        return true;
    // Empty rows are hidden only when reading; in edition they must stay so that they can be
    // filled in. Labels listed in FIELDS_TO_HIDE are hidden in both modes.
    return HIDE_EMPTY_FIELDS && !m_isEdition && isEmptyValue(row->getValues());
}

void FicheInfo::loadDataModel(const FicheInfoDataPtr& record)
{
    // A null record leaves the current layout, title and flags untouched.
    if (!record)
        return;
    UIFicheInfoLayoutOptions options;
    options.isEditable = m_isEdition;

    if (m_infoTitle != record->infoName()) {
        m_infoTitle = record->infoName();
        emit infoTitleChanged(m_infoTitle);
    }

    // The two pairs of flags exclude each other: reading may offer edit and delete, depending on
    // the record's rights, while edition always offers validate and cancel.
    m_showEditionButton = !m_isEdition && record->canUdpate();
    m_showDeleteButton = !m_isEdition && record->canDelete();
    m_showValidButton = m_isEdition;
    m_showCancelButton = m_isEdition;

    options.bottomSpacerHeight = 0;

    // Elements that are not shown (hidden, or of the record replaced) hold
    // nothing on the application any more.
    const QList<UIFicheInfoElementPtr> all = record->ficheInfoComps();
    QList<UIFicheInfoElementPtr> kept;
    for (const UIFicheInfoElementPtr& element : all) {
        if (!element)
            continue;
        if (hidden(*element))
            element->dispose();
        else
            kept.append(element);
    }
    for (const UIFicheInfoElementPtr& previous : std::exchange(m_laidOut, kept)) {
        // The test is against all elements of the new record, not just the kept ones, because its
        // hidden ones were disposed above. If A and B were laid out and the new record has B, now
        // hidden, and C, the first loop disposes B and this one only A. Laying the same record out
        // again disposes nothing still in use.
        if (!all.contains(previous))
            previous->dispose();
    }
    // From here on the record holds only the shown elements, so validate does not submit hidden
    // ones.
    record->setFicheInfoComps(kept);

    UIFicheInfoLayoutPtr layout = record->ficheInfoLayout();
    if (!layout)
        layout = std::make_shared<UIFicheInfoLayoutBasic>();
    options.ficheInfoManager = m_ficheInfoManager;
    layout->initLayout(kept, m_mainContent, options);
    // This is emitted last, so that listeners find the flags, title and widgets already up to
    // date.
    emit dataLaidOut();
}

void FicheInfo::openInfo(bool isEdition)
{
    if (!m_ficheInfoManager) {
        DebugLogger::error(QStringLiteral("Aucun gestionnaire de fiche info"), this, QStringLiteral("openInfo"));
        return;
    }
    FicheInfoEvent open(FicheInfoEvent::OPEN_INFO, m_srm, this, isEdition);
    m_ficheInfoManager->dispatchEvent(open);
}

void FicheInfo::reload()
{
    openInfo(false);
}

void FicheInfo::edit()
{
    openInfo(true);
}

void FicheInfo::validate()
{
    const QString method = QStringLiteral("validate");
    if (m_dataToLoad && !m_dataToLoad->infoName().isEmpty()) {
        // The model takes the loaded record's sheet name before it is submitted. A missing name is
        // only logged and validation goes on, whereas a missing manager stops it.
        if (m_srm)
            m_srm->setInfoName(m_dataToLoad->infoName());
    } else {
        DebugLogger::warn(NO_INFO_NAME_LOG, this, method);
    }
    if (!m_ficheInfoManager) {
        DebugLogger::error(QStringLiteral("Aucun gestionnaire de fiche info"), this, method);
        return;
    }
    m_ficheInfoManager->validateEntries(m_dataToLoad ? m_dataToLoad->ficheInfoComps()
                                                     : QList<UIFicheInfoElementPtr>(),
                                        m_srm, this);
}

void FicheInfo::cancel()
{
    // A record being added has no read view to return to, so cancelling leaves for the map. An
    // existing one is asked for again in read mode.
    if (m_isForAdding)
        removeMe();
    else
        reload();
}

void FicheInfo::removeMe(Event*)
{
    EventDispatcher* navigator = m_navigator;
    // The body's own navigator wins. The default provider is tested before the call because
    // calling an empty std::function throws, and it is asked anew each time, so its answer may
    // change between calls.
    if (!navigator && defaultNavigator())
        navigator = defaultNavigator()();
    if (!navigator) {
        DebugLogger::error(QStringLiteral("Aucun navigateur pour revenir à la carte"), this,
                           QStringLiteral("removeMe"));
        return;
    }
    NavigationEvent go(NavigationEvent::GO_TO_VIEW, MobileConstants::MAP_VIEW);
    navigator->dispatchEvent(go);
}

void FicheInfo::dispatchExport(const QString& type)
{
    // Without a manager an export request is dropped without a log entry, unlike openInfo and
    // validate.
    if (!m_ficheInfoManager)
        return;
    FicheInfoEvent exportEvent(type, m_srm, this);
    m_ficheInfoManager->dispatchEvent(exportEvent);
}

void FicheInfo::exportPDF()
{
    dispatchExport(FicheInfoEvent::GET_PDF);
}

void FicheInfo::exportWord()
{
    dispatchExport(FicheInfoEvent::GET_WORD);
}

void FicheInfo::exportHTML()
{
    dispatchExport(FicheInfoEvent::GET_HTML);
}

void FicheInfo::disposeElements()
{
    // The list is emptied before disposal starts, so a second call, or a later layout, does not
    // dispose the same elements again.
    for (const UIFicheInfoElementPtr& element : std::exchange(m_laidOut, {})) {
        if (element)
            element->dispose();
    }
}
