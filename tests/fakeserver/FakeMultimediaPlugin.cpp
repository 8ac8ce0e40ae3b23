/*
 * Wraps the server's "Plugin" handler and answers the commands of two multimedia extensions from
 * fixed parameters and one shared list of registered images. A "DBUpload" adds to that list or
 * finds the entry already there, and "DBGetImageList" filters the same list, so an image is listed
 * only after its upload succeeded. The state object is shared between the handler and the caller
 * of install(), which can therefore inspect the images while the server runs.
 */
#include "FakeMultimediaPlugin.h"

#include "FakeCommandAnswers.h"
#include "FakeInfoSheets.h"

#include <QUrl>

#include <algorithm>

namespace {

const QByteArray XML_HEAD = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

QByteArray escaped(const QString& text)
{
    return text.toHtmlEscaped().toUtf8();
}

QByteArray parameter(const char* id, const QString& value)
{
    return "<parameters id=\"" + QByteArray(id) + "\" value=\"" + escaped(value) + "\"/>";
}

} // namespace

QByteArray FakeMultimediaPlugin::directoryParameters()
{
    return XML_HEAD + "<RESPONSE><status code=\"0\"/>" + parameter("infoNames", INFO_NAMES)
           + parameter("diskPath", DISK_PATH) + "</RESPONSE>";
}

QByteArray FakeMultimediaPlugin::databaseParameters()
{
    return XML_HEAD + "<RESPONSE><status code=\"0\"/>" + parameter("infoNames", DB_SHEET)
           + parameter("diskPath", DISK_PATH) + "<params_db><param_db infoName=\"" + escaped(DB_SHEET)
           + "\" fieldRef=\"" + escaped(DB_FIELD_REF) + "\" localPath=\"" + escaped(DB_LOCAL_PATH)
           + "\" localPathRoot=\"" + escaped(DB_LOCAL_PATH_ROOT) + "\" metaInfoName=\"" + escaped(DB_META_SHEET)
           + "\"/></params_db></RESPONSE>";
}

QByteArray FakeMultimediaPlugin::dbUploadAnswer(const Image& image)
{
    // A refused upload returns before anything is stored, so it uses up no id.
    if (image.infoName != DB_SHEET || image.filesName.isEmpty())
        return XML_HEAD + "<RESPONSE><status code=\"1\" desc=\"Fiche inconnue\"/></RESPONSE>";
    Image stored = image;
    // Identity is sheet, object, file name and folder together. The same file name under another
    // imgUrl is a separate image, and the incoming id plays no part.
    const auto same = std::find_if(m_images.cbegin(), m_images.cend(), [&image](const Image& known) {
        return known.infoName == image.infoName && known.refValue == image.refValue
               && known.filesName == image.filesName && known.imgUrl == image.imgUrl;
    });
    if (same != m_images.cend()) {
        stored.id = same->id;
    } else {
        // Without a sheet store the ids run 100, 101, 102 as the list grows. With one, the larger
        // of this number and the store's next id is taken: with two images held and a next id of
        // 250, the new one gets 250, not 102.
        qint64 id = FIRST_IMAGE_ID + m_images.size();
        if (m_sheets)
            id = std::max(id, m_sheets->nextId(DB_META_SHEET).toLongLong());
        stored.id = QString::number(id);
        QString reason;
        // The record is saved before the image is appended, so a refused save leaves the list
        // unchanged and the store's reason goes back to the client.
        if (m_sheets && !m_sheets->save(DB_META_SHEET, stored.id, {}, &reason, true))
            return XML_HEAD + "<RESPONSE><status code=\"1\" desc=\"" + escaped(reason) + "\"/></RESPONSE>";
        m_images << stored;
    }
    return XML_HEAD + "<RESPONSE><status code=\"0\"/><elements infoName=\"" + escaped(DB_META_SHEET)
           + "\"><element id=\"" + escaped(stored.id) + "\"/></elements></RESPONSE>";
}

QByteArray FakeMultimediaPlugin::imageListAnswer(const QString& infoName, const QString& refValue,
                                                 const QString& serverUrl) const
{
    QByteArray out = XML_HEAD + "<root><status code=\"0\" desc=\"\"/><admin>0</admin>";
    for (const Image& image : m_images) {
        if (image.infoName != infoName || image.refValue != refValue)
            continue;
        // The two parts are joined without a separator, so imgUrl has to end with its own.
        const QString path = image.imgUrl + image.filesName;
        // The whole path is encoded as one URL segment, separators included: "a/b.jpg" becomes
        // "a%2Fb.jpg".
        const QString url = serverUrl + QStringLiteral("/media-db/") + QString::fromLatin1(QUrl::toPercentEncoding(path));
        out += "<file label=\"" + escaped(image.filesName) + "\" localpath=\"" + escaped(path) + "\" metaFieldIdValue=\""
               + escaped(image.id) + "\" metaInfoName=\"" + escaped(DB_META_SHEET) + "\" refValue=\""
               + escaped(image.refValue) + "\" remoteThumbPath=\"" + escaped(url) + "\" remotepath=\"" + escaped(url)
               + "\" type=\"image\"/>";
    }
    return out + "</root>";
}

std::shared_ptr<FakeMultimediaPlugin> FakeMultimediaPlugin::install(
    FakeServer& server, const std::function<FakeServer::Handler(FakeServer::Handler)>& session,
    std::shared_ptr<FakeInfoSheets> sheets)
{
    auto state = std::make_shared<FakeMultimediaPlugin>();
    state->m_sheets = std::move(sheets);
    // The earlier handler has to be fetched before setHandler() replaces it, otherwise other
    // commands could not be passed on.
    const FakeServer::Handler plugin = server.handler(QStringLiteral("Plugin"));
    server.setHandler(QStringLiteral("Plugin"), session([plugin, state](const FakeRequest& request) {
        const QString name = FakeCommandAnswers::actionItems(request).value(QStringLiteral("NAME"));
        const QString action = request.value(QStringLiteral("PLUGIN_ACTION"));
        if (action == QLatin1String("GetParameters")) {
            if (name == DIRECTORY_ACTION)
                return FakeResponse{200, directoryParameters()};
            if (name == DB_ACTION)
                return FakeResponse{200, databaseParameters()};
        }
        if (name == DB_ACTION && action == QLatin1String("DBUpload")) {
            // The id is left empty because dbUploadAnswer() assigns it.
            return FakeResponse{200, state->dbUploadAnswer({QString(), request.value("infoName"), request.value("refValue"),
                                                            request.value("filesName"), request.value("imgUrl")})};
        }
        if (name == DB_ACTION && action == QLatin1String("DBGetImageList")) {
            return FakeResponse{200, state->imageListAnswer(request.value("infoName"), request.value("refValue"),
                                                            QString::fromLatin1(FakeCommandAnswers::serverUrlOf(request)))};
        }
        return plugin ? plugin(request) : FakeResponse{200, FakeServer::DEFAULT_ANSWER};
    }));
    return state;
}
