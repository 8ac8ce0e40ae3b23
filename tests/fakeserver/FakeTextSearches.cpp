/*
 * Answers the "Recherche" command by filtering the addressed schools of a ground and writing the
 * hits as XML. A request goes from the installed handler to answer(), which collects the filter
 * values, tests each school against them and turns the hits into items. The XML is built in
 * layers, item within search element within root, so that other code can reuse a single layer.
 */
#include "FakeTextSearches.h"

#include "FakeCommandAnswers.h"
#include "FakeInfoSheets.h"

#include <QRectF>

#include <cmath>

namespace {

QByteArray escaped(const QString& text)
{
    return text.toHtmlEscaped().toUtf8();
}

QByteArray number(double value)
{
    // Whole values are written without decimals and others with three: 650000 gives "650000", 12.5
    // gives "12.500".
    return QByteArray::number(value, 'f', std::floor(value) == value ? 0 : 3);
}

FakeResponse xml(const QByteArray& body)
{
    return FakeResponse{200, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + body};
}

bool matches(const FakeTextSearches::School& school, const QString& value)
{
    // Suggestions read "<typed> Jules Ferry": the school's own words count.
    const QString ownName = school.name.section(QLatin1Char(' '), 1);
    // The test runs both ways: for "Ecole Jules Ferry", the value "ferry" is found in the name,
    // and the value "College Jules Ferry" contains the school's own words "Jules Ferry".
    return school.name.contains(value, Qt::CaseInsensitive) || school.address.contains(value, Qt::CaseInsensitive)
           || value.contains(ownName, Qt::CaseInsensitive);
}

}

QList<FakeTextSearches::School> FakeTextSearches::schools()
{
    return schools(SampleGround::initial());
}

QPointF FakeTextSearches::placeOf(const GroundObject& object)
{
    // An object without geometry yields (0, 0), which looks like a real position; schools()
    // filters such objects out before calling.
    if (object.parts.isEmpty() || object.parts.first().isEmpty())
        return QPointF();
    if (object.kind == 0)
        return object.parts.first().first();
    QRectF bounds(object.parts.first().first(), QSizeF(0, 0));
    for (const QPointF& p : object.parts.first())
        bounds = bounds.united(QRectF(p, QSizeF(0, 0)));
    return bounds.center();
}

QList<FakeTextSearches::School> FakeTextSearches::schools(const SampleGround& ground)
{
    QList<School> found;
    for (const GroundObject& object : ground.objects(FakeInfoSheets::SCHOOLS)) {
        const QString address = object.attributes.value(ADDRESS_ATTRIBUTE);
        if (address.isEmpty() || object.parts.isEmpty() || object.parts.first().isEmpty())
            continue;
        const QPointF place = placeOf(object);
        // The object's own name is used only when the NOM attribute is absent; a NOM that is
        // present but empty is kept as it is.
        found.append({object.id, object.attributes.value(QStringLiteral("NOM"), object.name), address, place.x(),
                      place.y()});
    }
    return found;
}

void FakeTextSearches::install(FakeServer& server, const SessionWrap& session)
{
    // The handler keeps a pointer to the server and asks for its ground at each request, so a
    // changed ground shows up in the next answer.
    FakeServer* const owner = &server;
    server.setHandler("Recherche", session([owner](const FakeRequest& request) {
        return answer(owner->ground(), request);
    }));
}

FakeResponse FakeTextSearches::answer(const SampleGround& ground, const FakeRequest& request)
{
    const QString name = FakeCommandAnswers::actionItems(request).value("NAME");
    QStringList values;
    // The filter may be sent several times, and each occurrence adds one value; a school needs to
    // match only one of them. For a search of another name the list stays empty.
    for (const auto& pair : request.pairs)
        if (name == ADDRESS_SEARCH && pair.first == ADDRESS_FILTER)
            values << pair.second;

    QList<QByteArray> items;
    for (const School& school : schools(ground)) {
        bool found = values.isEmpty();
        for (const QString& value : values) {
            // The size is taken after trimming, so "a " counts as one character. The loop does not
            // stop at a match, so one short value replaces the whole answer even when another
            // value matched.
            if (value.trimmed().size() < 2)
                return xml(TOO_MANY_ANSWER);
            found = found || matches(school, value.trimmed());
        }
        if (found)
            items << resultItem(school);
    }
    return xml(searchAnswer(name, RESULTS_SHEET, items));
}

QByteArray FakeTextSearches::resultItem(const QString& id, const QString& val1, const QString& val2, double x,
                                        double y)
{
    return "<ITEM><CHAMPGEO>" + escaped(id) + "</CHAMPGEO><CHAMP1>Nom</CHAMP1><CHAMP2>Adresse</CHAMP2>"
           "<VAL1 display=\"" + escaped(val1) + "\">" + escaped(val1) + "</VAL1><VAL2>" + escaped(val2)
           + "</VAL2><CENTER><CENTERX>" + number(x) + "</CENTERX><CENTERY>" + number(y)
           + "</CENTERY></CENTER></ITEM>";
}

QByteArray FakeTextSearches::resultItem(const School& school)
{
    return resultItem(school.id, school.name, school.address, school.x, school.y);
}

QByteArray FakeTextSearches::searchAnswer(const QString& name, const QString& infoName, const QList<QByteArray>& items)
{
    return "<RESULTAT>" + searchElement(name, infoName, items) + "</RESULTAT>";
}

QByteArray FakeTextSearches::searchElement(const QString& name, const QString& infoName, const QList<QByteArray>& items)
{
    // The root is left to searchAnswer(), so that several searches can stand side by side under
    // one root.
    QByteArray out = "<RECHERCHE><NAME>" + escaped(name) + "</NAME>";
    if (!infoName.isEmpty())
        out += "<INFONAME>" + escaped(infoName) + "</INFONAME>";
    out += "<EMPRISE>650000@6860000@10000@6000</EMPRISE><REPONSES>";
    for (const QByteArray& item : items)
        out += item;
    return out + "</REPONSES></RECHERCHE>";
}
