/*
 * Tells from an encoded command body whether it writes server data, and builds the HTTP exchange
 * that carries a body. The constructor classifies the body once, so the answer is known before the
 * command is queued, unless a caller states it later. RequestManager relies on that flag to choose
 * between posting again after a lost answer and giving up, so a new writing command needs its word
 * or action in the tables here.
 */
#include "protocol/net/Request.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include <utility>

namespace {

// Command words whose every use writes server data.
const QSet<QString>& writingWords()
{
    static const QSet<QString> words{QStringLiteral("EditionTool"), QStringLiteral("AddRecordAlpha"),
                                     QStringLiteral("Update"), QStringLiteral("Geocode")};
    return words;
}

// Management commands: these words write unless their action only reads.
const QHash<QString, QString>& managementWords()
{
    static const QHash<QString, QString> words{{QStringLiteral("ManageAuthenticationMember"), QStringLiteral("actionManage")},
                                               {QStringLiteral("ManageLayerSelection"), QStringLiteral("manageAction")},
                                               {QStringLiteral("ManageAdminToken"), QStringLiteral("manageAction")}};
    return words;
}

// Extension actions that validate edits, register or delete media.
const QSet<QString>& writingPluginActions()
{
    static const QSet<QString> actions{QStringLiteral("ValidateGeo"), QStringLiteral("ValidateAlpha"),
                                       QStringLiteral("ValidateInfo"), QStringLiteral("DBUpload"),
                                       QStringLiteral("DeleteImage")};
    return actions;
}

// Extensions whose every action writes.
const QSet<QString>& writingPlugins()
{
    static const QSet<QString> names{QStringLiteral("DataVersioning.modification")};
    return names;
}

// A "+" stays a plus sign, which matches RequestFormatter::encodeString: it writes a space as
// "%20".
QString decoded(QStringView text)
{
    return QUrl::fromPercentEncoding(text.toUtf8());
}

} // namespace

// The body is classified from m_postData, because the parameter has been moved from by then;
// m_postData must stay declared before m_changesData.
Request::Request(QString postData, RequestCallback callBack, std::optional<QVariantList> callbackParams,
                 bool doNotLockApplication, bool cancelable)
    : m_postData(std::move(postData))
    , m_callBack(std::move(callBack))
    , m_callbackParams(std::move(callbackParams))
    , m_doNotLockApplication(doNotLockApplication)
    , m_cancelable(cancelable)
    , m_changesData(isDataChangingCommand(m_postData))
{
}

// The body "USER=a&ACTION=Plugin!NAME=x&PLUGIN_ACTION=DBUpload" gives the word "Plugin", finds no
// writing extension, then matches "DBUpload" and returns true.
bool Request::isDataChangingCommand(const QString& body)
{
    QHash<QString, QString> pairs;
    for (QStringView pair : QStringView(body).split(QLatin1Char('&'))) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        // Skips a pair with no "=" or with an empty key.
        if (eq <= 0)
            continue;
        const QString key = decoded(pair.left(eq));
        // The first pair wins when a key is repeated.
        if (!pairs.contains(key))
            pairs.insert(key, decoded(pair.mid(eq + 1)));
    }
    const QStringList items = pairs.value(QStringLiteral("ACTION")).split(QLatin1Char('!'));
    // Splitting an empty text still gives one empty item, so first() is valid without an ACTION
    // pair and the result is then false.
    const QString word = items.first();
    if (word == QLatin1String("Geocode"))
        // The bare "GetNewShapesBack" only asks for the shapes to geocode.
        return !items.contains(QStringLiteral("GetNewShapesBack"));
    if (writingWords().contains(word))
        return true;
    const auto management = managementWords().constFind(word);
    if (management != managementWords().constEnd()) {
        // A missing action reads as empty text and therefore counts as writing.
        const QString what = pairs.value(management.value()).trimmed().toLower();
        return what != QLatin1String("list") && what != QLatin1String("get");
    }
    if (word != QLatin1String("Plugin"))
        return false;
    for (const QString& item : items) {
        // mid(5) drops "NAME=".
        if (item.startsWith(QLatin1String("NAME=")) && writingPlugins().contains(item.mid(5)))
            return true;
    }
    return writingPluginActions().contains(pairs.value(QStringLiteral("PLUGIN_ACTION")))
        || writingPluginActions().contains(pairs.value(QStringLiteral("actionPlugin")));
}

Request::UrlRequest Request::getUrlRequest(const QString& url, const QByteArray& method, const QString& data)
{
    UrlRequest result;
    result.request = QNetworkRequest(QUrl(url));
    // Upper-casing lets "post" get the form header too.
    result.method = method.toUpper();
    result.data = data.toUtf8();
    if (result.method == "POST")
        result.request.setHeader(QNetworkRequest::ContentTypeHeader,
                                 QByteArrayLiteral("application/x-www-form-urlencoded"));
    return result;
}
