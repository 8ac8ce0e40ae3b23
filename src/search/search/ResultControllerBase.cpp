/*
 * Turns an answer's XML into result lists: loadResults first rules out an answer with too many
 * objects, then an empty one, and otherwise fills the model and announces the outcome. Listeners
 * of the model hear of new lists before listeners of the reader get the result event.
 */
#include "search/search/ResultControllerBase.h"

#include "protocol/util/XMLUtils.h"
#include "search/search/ResultEvent.h"

bool ResultControllerBase::isTooMany(const pugi::xml_node& answer)
{
    // Without a RESULTAT element pugixml gives a null node, whose child is null too, so the test
    // is simply false.
    return bool(answer.child("RESULTAT").child("TOOMANY"));
}

bool ResultControllerBase::holdsNoObject(const pugi::xml_node& answer)
{
    // One ITEM anywhere is enough: with two searches of which one is empty, the answer still
    // counts as holding objects and both get a list.
    return !answer.child("RECHERCHE") || XMLUtils::descendants(answer, "ITEM").isEmpty();
}

void ResultControllerBase::clear()
{
    m_model.setDataProvider({});
}

void ResultControllerBase::loadResults(const pugi::xml_node& answer)
{
    if (isTooMany(answer))
        return announce(ResultEvent::TOO_MANY_RESULTS);
    if (holdsNoObject(answer))
        return announce(ResultEvent::NO_RESULTS);

    ResultModel::SearchResultsList lists;
    for (const pugi::xml_node& search : answer.children("RECHERCHE")) {
        const QString name = QString::fromUtf8(search.child("NAME").text().get());
        const QString infoName = QString::fromUtf8(search.child("INFONAME").text().get());
        auto list = std::make_shared<SearchResults>(name, m_usePagination);
        for (const pugi::xml_node& item : search.child("REPONSES").children("ITEM")) {
            auto result = std::make_shared<SearchResultModel>();
            result->fillFromXML(item);
            result->setNameRech(name);
            if (!infoName.isEmpty())
                result->setInfoName(infoName);
            list->addSearchResultWithoutRefresh(result);
        }
        list->refreshContent();
        lists << list;
    }
    m_model.setDataProvider(lists);
    announce(ResultEvent::ON_RESULTS);
}

void ResultControllerBase::announce(const QString& type)
{
    ResultEvent event(type);
    dispatchEvent(event);
}
