/*
 * Answers the data-versioning extension by applying its edits to the fake layer and sheets.
 * install() puts an instance in front of the existing "Plugin" handler, and answer() then
 * dispatches on PLUGIN_ACTION. The calls build on each other: "ValidateGeo" hands out a
 * modification number and remembers the objects added under it, and "ValidateAlpha" needs that
 * number to know which objects to write on. Accepted calls are recorded for the tests, while
 * refused ones and failures planned with failNext() are not.
 */
#include "FakeDataVersioning.h"

#include "FakeCommandAnswers.h"
#include "FakeEditableLayer.h"
#include "FakeGeocoding.h"
#include "FakeInfoSheets.h"

namespace {
// A refusal is still HTTP 200, with the code inside the XML. The desc attribute is written only
// when there is a text for it.
FakeResponse status(int code, const QByteArray& inner = QByteArray(), const QString& description = QString())
{
    QByteArray element = "<status code=\"" + QByteArray::number(code) + "\"";
    if (!description.isEmpty())
        element += " desc=\"" + description.toHtmlEscaped().toUtf8() + "\"";
    return FakeResponse{200, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<RESPONSE>" + element + "/>" + inner
                                 + "</RESPONSE>"};
}

// Refusals of the extension (0 is success, 1 an unknown action).
constexpr int REFUSED = 2;
// Also answered when the number is not numeric or when the layer named is not the editable one.
constexpr int UNKNOWN_MODIFICATION = 3;
}

FakeDataVersioning::FakeDataVersioning(std::shared_ptr<FakeEditableLayer> layer,
                                       std::shared_ptr<FakeInfoSheets> sheets)
    : m_layer(std::move(layer))
    , m_sheets(std::move(sheets))
{
}

std::shared_ptr<FakeDataVersioning> FakeDataVersioning::install(
    FakeServer& server, const std::function<FakeServer::Handler(FakeServer::Handler)>& session,
    std::shared_ptr<FakeEditableLayer> layer, std::shared_ptr<FakeInfoSheets> sheets)
{
    // Missing collaborators are replaced before the object is made, so answer() can use both
    // pointers without testing them.
    if (!layer)
        layer = std::make_shared<FakeEditableLayer>(server.ground());
    if (!sheets)
        sheets = std::make_shared<FakeInfoSheets>(server.ground());
    auto state = std::make_shared<FakeDataVersioning>(std::move(layer), std::move(sheets));
    // Fetched before it is replaced below, so whatever should receive the other extensions must be
    // installed earlier.
    const FakeServer::Handler plugin = server.handler(QStringLiteral("Plugin"));
    server.setHandler(QStringLiteral("Plugin"), session([plugin, state](const FakeRequest& request) {
        if (FakeCommandAnswers::actionItems(request).value(QStringLiteral("NAME")) == NAME)
            return state->answer(request);
        return plugin ? plugin(request) : FakeResponse{200, FakeServer::DEFAULT_ANSWER};
    }));
    return state;
}

QList<QPair<QString, QString>> FakeDataVersioning::readUpdateFields(const QString& text)
{
    QList<QPair<QString, QString>> fields;
    for (const QString& piece : text.split(QLatin1Char('!'))) {
        const qsizetype eq = piece.indexOf(QLatin1Char('='));
        // A value may itself contain "!": "a=1!b=x!y" gives a "1" and b "x!y". A piece starting
        // with "=" has no name and joins the value before it too; pieces ahead of the first field
        // are dropped.
        if (eq > 0)
            fields.append({piece.left(eq), piece.mid(eq + 1)});
        else if (!fields.isEmpty())
            fields.last().second += QLatin1Char('!') + piece;
    }
    return fields;
}

QList<FakeDataVersioning::Call> FakeDataVersioning::calls(const QString& action) const
{
    QList<Call> out;
    for (const Call& call : m_calls)
        if (call.action == action)
            out << call;
    return out;
}

// Only one planned failure is held at a time; a new call replaces the previous action, code and
// count.
void FakeDataVersioning::failNext(const QString& action, int code, int count)
{
    m_failingAction = action;
    m_failCode = code;
    m_failCount = count;
}

FakeResponse FakeDataVersioning::answer(const FakeRequest& request)
{
    const QString action = request.value(QStringLiteral("PLUGIN_ACTION"));
    // Comes before any work, so a planned failure changes nothing and is not recorded. Calls of
    // other actions do not use up the count.
    if (m_failCount > 0 && action == m_failingAction) {
        --m_failCount;
        return status(m_failCode);
    }
    Call call{action,
              request.value(QStringLiteral("name")),
              request.value(QStringLiteral("ADDED")),
              request.value(QStringLiteral("EDITED")),
              request.value(QStringLiteral("DELETED")),
              request.value(QStringLiteral("updateFields")),
              request.value(QStringLiteral("modifId")),
              request.value(QStringLiteral("alphaJ"))};
    if (action == QLatin1String("ValidateGeo")) {
        if (call.name != FakeEditableLayer::LAYER_NAME)
            return status(REFUSED, {}, QStringLiteral("Couche ") + call.name + QStringLiteral(" non éditable"));
        QByteArray ignored;
        QStringList added;
        if (!m_layer->applyEdition(call.added, call.edited, call.deleted, &ignored, &added))
            return status(REFUSED, {}, QStringLiteral("Géométries illisibles"));
        // The number is taken only once the edit has succeeded, so refusals leave no gap: the
        // first two accepted edits get 500 and 501.
        const int id = m_nextModification++;
        m_added.insert(id, added);
        m_calls << call;
        return status(0, "<modification id=\"" + QByteArray::number(id) + "\"/>");
    }
    const QList<QPair<QString, QString>> fields = readUpdateFields(call.updateFields);
    if (action == QLatin1String("ValidateAlpha")) {
        bool numeric = false;
        const auto modification = m_added.constFind(call.modifId.toInt(&numeric));
        if (!numeric || modification == m_added.constEnd() || call.name != FakeEditableLayer::LAYER_NAME)
            return status(UNKNOWN_MODIFICATION, {}, QStringLiteral("Modification inconnue"));
        // All fields are checked before the first write, so one bad value cannot leave some
        // objects changed and others not.
        for (const auto& [field, value] : fields)
            if (!FakeInfoSheets::carriedByXml(field) || !FakeInfoSheets::carriedByXml(value))
                return status(REFUSED, {}, QStringLiteral("Valeur illisible"));
        for (const QString& object : modification.value())
            FakeGeocoding::writeAttributes(m_layer->ground(), object, fields);
        m_calls << call;
        return status(0);
    }
    if (action == QLatin1String("ValidateInfo")) {
        if (m_sheets->record(call.name, call.alphaJ)) {
            // A field given twice keeps its last value, because inserting into the map overwrites.
            QMap<QString, QString> values;
            for (const auto& [field, value] : fields)
                values.insert(field, value);
            QString reason;
            if (!m_sheets->save(call.name, call.alphaJ, values, &reason))
                return status(REFUSED, {}, reason);
        }
        m_calls << call;
        return status(0);
    }
    // An unknown action answers 1 and is not recorded.
    return status(1);
}
