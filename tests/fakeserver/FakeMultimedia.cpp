/*
 * Answers the plugin actions that list an object's folders, list a folder's files and delete a
 * file. A listing joins the files under the server's root folder with the uploads the server
 * holds, less the paths marked as deleted; deleting only marks a path and leaves the disk alone.
 * The paths under DISK_PATH tie these together, as the same text finds uploads, goes out as
 * localpath and comes back to be deleted. Other plugin requests go to the handler that was there
 * at install time, so that one must be set first.
 */
#include "FakeMultimedia.h"

#include "FakeCommandAnswers.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QUrl>

namespace {

const QByteArray XML_HEAD = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

QByteArray escaped(const QString& text)
{
    return text.toHtmlEscaped().toUtf8();
}

QByteArray statusAnswer(int code)
{
    return XML_HEAD + "<RESPONSE><status code=\"" + QByteArray::number(code) + "\" desc=\"\"/></RESPONSE>";
}

QString typeOf(const QString& fileName)
{
    // Only the last suffix counts, in any case: PLAN.PDF is a pdf, while a.pdf.zip is other.
    const QString extension = QFileInfo(fileName).suffix().toLower();
    if (QStringList{"jpg", "jpeg", "png"}.contains(extension))
        return QStringLiteral("image");
    if (extension == QLatin1String("pdf"))
        return QStringLiteral("pdf");
    if (QStringList{"doc", "docx", "xls", "xlsx"}.contains(extension))
        return QStringLiteral("document");
    return QStringLiteral("other");
}

} // namespace

FakeMultimedia::FakeMultimedia(FakeServer& server, QString application)
    : m_server(server), m_application(std::move(application))
{
}

bool FakeMultimedia::isObjectKey(const QString& key)
{
    // A key is exactly a known layer, a slash and a value. It is joined to mediaRoot() later, so
    // backslashes and the values . and .. are refused to keep it from naming a folder elsewhere.
    if (key.contains(QLatin1Char('\\')))
        return false;
    const QStringList segments = key.split(QLatin1Char('/'));
    if (segments.size() != 2 || !LAYERS.contains(segments.first()))
        return false;
    const QString& value = segments.last();
    return !value.isEmpty() && value != QLatin1String(".") && value != QLatin1String("..");
}

QString FakeMultimedia::mediaRoot() const
{
    return QDir(m_server.rootFolder()).filePath(m_application + QLatin1Char('/') + MEDIA_FOLDER);
}

QString FakeMultimedia::urlOf(const QString& serverUrl, const QString& relative) const
{
    QStringList segments{m_application, MEDIA_FOLDER};
    segments += relative.split(QLatin1Char('/'));
    QString path;
    // Segments are encoded one by one, so the slashes between them survive while a space in a name
    // becomes %20.
    for (const QString& segment : segments)
        path += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(segment));
    return serverUrl + path;
}

QByteArray FakeMultimedia::directoriesAnswer(const QString& key) const
{
    // A status set on the object wins over everything, even over the check of the key.
    if (m_directoriesStatus != 0)
        return statusAnswer(m_directoriesStatus);
    if (!isObjectKey(key))
        return statusAnswer(3);
    // A folder that does not exist lists as empty, so an object with nothing on disk still offers
    // the default folder. When the default is on disk it keeps its place in the name order.
    QStringList folders = QDir(QDir(mediaRoot()).filePath(key)).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    if (!folders.contains(DEFAULT_FOLDER))
        folders.prepend(DEFAULT_FOLDER);
    QByteArray nested;
    // Photos sent to the object's own folder (as offline work sends them) make it a folder of its own, shown first.
    const QString ownFolder = DISK_PATH + QLatin1Char('/') + key;
    if (!m_server.storedUploads(ownFolder).isEmpty()) {
        const QString value = key.section(QLatin1Char('/'), 1);
        nested += "<dir name=\"" + escaped(value) + "\" relativepath=\"" + escaped(value) + "\" path=\""
                  + escaped(ownFolder) + "\"/>";
    }
    for (const QString& folder : folders) {
        // The relative path starts at the object's value and leaves out the layer: for value 12
        // and folder F it is 12/F, while path holds the layer as well.
        const QString relative = key.section(QLatin1Char('/'), 1) + QLatin1Char('/') + folder;
        nested += "<dir name=\"" + escaped(folder) + "\" relativepath=\"" + escaped(relative) + "\" path=\""
                  + escaped(DISK_PATH + QLatin1Char('/') + key + QLatin1Char('/') + folder) + "\"/>";
    }
    return XML_HEAD + "<RESPONSE><status code=\"0\" desc=\"\"/><admin>" + (m_admin ? "1" : "0")
           + "</admin><dir name=\"" + escaped(key) + "\">" + nested + "</dir></RESPONSE>";
}

QByteArray FakeMultimedia::contentAnswer(const QString& directoryPath, const QString& serverUrl) const
{
    QByteArray files;
    const QStringList segments = directoryPath.split(QLatin1Char('/'));
    // An object's own folder, or one folder of it.
    const bool valid = (segments.size() == 2 || segments.size() == 3)
                       && isObjectKey(segments.at(0) + QLatin1Char('/') + segments.at(1))
                       && (segments.size() == 2
                           || (!segments.at(2).isEmpty() && segments.at(2) != QLatin1String(".")
                               && segments.at(2) != QLatin1String("..")));
    // Two segments name the object's own folder and three a folder inside it; other depths get
    // status 3, as does a bad key.
    if (!valid)
        return XML_HEAD + "<RESPONSE><status code=\"3\" desc=\"\"/></RESPONSE>";
    const QDir folder(QDir(mediaRoot()).filePath(directoryPath));
    const QString diskFolder = DISK_PATH + QLatin1Char('/') + directoryPath;
    auto addFile = [&](const QString& name, const QString& url, const QString& thumbUrl) {
        const QString localPath = diskFolder + QLatin1Char('/') + name;
        // The mark is on the path and not on the file, so it hides a disk file and an upload of
        // that name alike.
        if (m_deleted.contains(localPath))
            return;
        files += "<file type=\"" + escaped(typeOf(name)) + "\" label=\"" + escaped(name) + "\" remotepath=\""
                 + escaped(url) + "\" remoteThumbPath=\"" + escaped(thumbUrl) + "\" localpath=\"" + escaped(localPath)
                 + "\"/>";
    };
    // A file sent again under the same name replaces the one before.
    QMap<QString, FakeUpload> uploaded;
    // The map sorts by name, so this list keeps the order in which names first appear. Uploads b,
    // a, b are listed as b, a, with b holding the data of its last upload.
    QStringList uploadOrder;
    for (const FakeUpload& upload : m_server.storedUploads(diskFolder)) {
        if (!uploaded.contains(upload.storedName()))
            uploadOrder << upload.storedName();
        uploaded.insert(upload.storedName(), upload);
    }
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
        // The upload takes the place of the disk file, which would otherwise be listed twice.
        if (uploaded.contains(name))
            continue;
        const QString relative = directoryPath + QLatin1Char('/') + name;
        // Without a file of the same name in the thumbnail folder, the full file's address serves
        // for both.
        const bool thumbed = QFileInfo::exists(folder.filePath(THUMBS_FOLDER + QLatin1Char('/') + name));
        const QString url = urlOf(serverUrl, relative);
        addFile(name, url,
                thumbed ? urlOf(serverUrl, directoryPath + QLatin1Char('/') + THUMBS_FOLDER + QLatin1Char('/') + name)
                        : url);
    }
    for (const QString& name : std::as_const(uploadOrder)) {
        const FakeUpload& upload = uploaded[name];
        const QString url = urlOf(serverUrl, directoryPath + QLatin1Char('/') + name);
        // Listing is what makes an upload available at its address. QUrl::path() drops the host
        // and decodes the name, so a space is registered as a space and not as %20.
        m_server.setFile(QUrl(url).path(), upload.data);
        addFile(name, url, url);
    }
    return XML_HEAD + "<RESPONSE><status code=\"0\" desc=\"\"/>" + files + "</RESPONSE>";
}

QByteArray FakeMultimedia::deleteAnswer(const QString& imagePath)
{
    if (m_deleteStatus != 0)
        return statusAnswer(m_deleteStatus);
    // The path is taken as it comes: one that matches no file is also answered with status 0.
    m_deleted.insert(imagePath);
    return statusAnswer(0);
}

std::shared_ptr<FakeMultimedia> FakeMultimedia::install(
    FakeServer& server, const std::function<FakeServer::Handler(FakeServer::Handler)>& session)
{
    // The handler shares ownership with the caller, so the state lives on if the returned pointer
    // is dropped. It refers to the server, which must outlive it.
    auto state = std::make_shared<FakeMultimedia>(server);
    // Read before setHandler() replaces it; it may be empty, and the default answer is then used.
    const FakeServer::Handler plugin = server.handler(QStringLiteral("Plugin"));
    server.setHandler(QStringLiteral("Plugin"), session([state, plugin](const FakeRequest& request) {
        if (FakeCommandAnswers::actionItems(request).value(QStringLiteral("NAME")) == ACTION) {
            const QString action = request.value(QStringLiteral("PLUGIN_ACTION"));
            if (action == QLatin1String("GetDirectories"))
                return FakeResponse{200, state->directoriesAnswer(request.value(QStringLiteral("idMultimedia")))};
            if (action == QLatin1String("GetDirectoryContent"))
                return FakeResponse{200, state->contentAnswer(request.value(QStringLiteral("directoryPath")),
                                                              QString::fromLatin1(
                                                                  FakeCommandAnswers::serverUrlOf(request)))};
            if (action == QLatin1String("DeleteImage"))
                return FakeResponse{200, state->deleteAnswer(request.value(QStringLiteral("imagePath")))};
        }
        // Also reached by this plugin's own requests when PLUGIN_ACTION is none of the three
        // above.
        return plugin ? plugin(request) : FakeResponse{200, FakeServer::DEFAULT_ANSWER};
    }));
    return state;
}
