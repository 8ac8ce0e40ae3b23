#pragma once

#include "protocol/net/XmlAnswer.h"

#include <QString>

#include <functional>
#include <memory>

class IXmlLoaderPersistor;
class XmlLoader;

// One of the files an application publishes beside its URL (xml/config.xml,
// xml/theme.xml): fetched with the time parameter, kept in the file store for
// offline starts, read from there while offline. Each load ends exactly once:
// with a document, or with a failure telling whether the file was unreadable.
class ApplicationXmlFile {
public:
    enum class Failure { None, Unreachable, Unreadable };
    using DocumentHandler = std::function<void(const XmlAnswer& document)>;
    using FailureHandler = std::function<void(Failure failure, const QString& message)>;

    // The launch parameter "Path": when not empty, the files are read beside
    // the program's own file instead of under the application URL.
    static QString launchPath();
    static void setLaunchPath(const QString& path);

    // Where the file is read from, by the rule above.
    static QString address(const QString& absoluteUrl, const QString& relativePath);

    ApplicationXmlFile();
    ~ApplicationXmlFile();

    // The file store; not owned, it must outlive the loads.
    void setPersistor(IXmlLoaderPersistor* persistor) { m_persistor = persistor; }
    IXmlLoaderPersistor* persistor() const { return m_persistor; }

    // A new load replaces the one in progress, whose handlers are never called.
    void load(const QString& url, DocumentHandler onDocument, FailureHandler onFailure);

private:
    IXmlLoaderPersistor* m_persistor = nullptr;
    std::unique_ptr<XmlLoader> m_loader;
    std::shared_ptr<bool> m_done;
};
