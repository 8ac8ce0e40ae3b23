#include "app/config/ApplicationXmlFile.h"

#include "protocol/net/LoaderEvent.h"
#include "protocol/net/XmlLoader.h"

#include <QCoreApplication>
#include <QUrl>

namespace {
QString& launchPathSlot()
{
    static QString path;
    return path;
}
} // namespace

QString ApplicationXmlFile::launchPath()
{
    return launchPathSlot();
}

void ApplicationXmlFile::setLaunchPath(const QString& path)
{
    launchPathSlot() = path;
}

QString ApplicationXmlFile::address(const QString& absoluteUrl, const QString& relativePath)
{
    if (!launchPath().isEmpty())
        return QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + QStringLiteral("/") + relativePath)
            .toString();
    if (!absoluteUrl.isEmpty())
        return absoluteUrl + relativePath;
    return relativePath;
}

ApplicationXmlFile::ApplicationXmlFile() = default;

ApplicationXmlFile::~ApplicationXmlFile() = default;

void ApplicationXmlFile::load(const QString& url, DocumentHandler onDocument, FailureHandler onFailure)
{
    // A fresh loader per load: the old one's late answers and events die with it.
    // Released later: the load may be replaced from inside its own handler.
    if (m_loader) {
        *m_done = true;
        m_loader->killRequest();
        m_loader.release()->deleteLater();
    }
    m_loader.reset(new XmlLoader(nullptr, true, m_persistor));
    XmlLoader* loader = m_loader.get();
    auto done = std::make_shared<bool>(false);
    m_done = done;

    // A document that does not parse is reported by an error event followed by
    // the callback without a document; only the callback ends the load then.
    loader->addEventListener(LoaderEvent::IO_ERROR_EVENT, [done, onFailure](Event& event) {
        const auto& loaderEvent = static_cast<const LoaderEvent&>(event);
        if (*done || loaderEvent.message() == XmlLoader::PARSE_ERROR)
            return;
        *done = true;
        onFailure(Failure::Unreachable, loaderEvent.message());
    });
    loader->load(url, [done, onDocument, onFailure](const XmlAnswer& document, const std::any&) {
        if (*done)
            return;
        *done = true;
        if (document.isXml())
            onDocument(document);
        else
            onFailure(Failure::Unreadable, XmlLoader::PARSE_ERROR);
    });
}
