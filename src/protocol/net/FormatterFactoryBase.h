#pragma once

#include "protocol/net/IFormatterFactory.h"

#include <functional>

// State shared by every protocol version and the elements every body is made of.
class FormatterFactoryBase : public IFormatterFactory {
public:
    // Milliseconds since the epoch, read for each body's "dummy" pair.
    using Clock = std::function<qint64()>;

    FormatterFactoryBase();

    std::shared_ptr<User> user() const override { return m_user; }
    void setUser(std::shared_ptr<User> user) override { m_user = std::move(user); }
    std::shared_ptr<ServerConfig> serverConfig() const override { return m_serverConfig; }
    void setServerConfig(std::shared_ptr<ServerConfig> config) override { m_serverConfig = std::move(config); }
    QString optimizePerformances() const override { return m_optimizePerformances; }
    void setOptimizePerformances(const QString& value) override { m_optimizePerformances = value; }
    QString onlySelection() const override { return m_onlySelection; }
    void setOnlySelection(const QString& value) override { m_onlySelection = value; }
    bool neverShowScale() const override { return m_neverShowScale; }
    void setNeverShowScale(bool value) override { m_neverShowScale = value; }
    bool useChampsValues() const override { return m_useChampsValues; }
    void setUseChampsValues(bool value) override { m_useChampsValues = value; }

    void addNodeToParamXML(const pugi::xml_node& node) override;
    void removeNodeFromParamXML(const QString& name) override;
    bool isOptimized() const override { return !m_optimizePerformances.isEmpty(); }

    // Tests fix the "dummy" value here; an empty clock restores the real one.
    void setClock(Clock clock);

    bool isInit() const { return m_user && m_serverConfig; }

protected:
    // "PORT", "RESPONSE_TYPE" and "dummy"; later protocols add to it.
    virtual Pairs getDefaultData() const;
    // Server address followed by the folder.
    QString getLocation() const;
    QString getPort() const;
    // "USER" = name + "!" + session id.
    Pairs getUserPrefix() const;
    QString getParamXML() const;
    qint64 now() const { return m_clock(); }

    // The session user's name and id, empty before any login.
    QString userName() const;
    QString sessionId() const;

    static QString flag(bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); }
    // Command word and sub-parameters, joined by "!".
    static QString action(const QStringList& items) { return items.join(QLatin1Char('!')); }

private:
    std::shared_ptr<User> m_user;
    std::shared_ptr<ServerConfig> m_serverConfig;
    QString m_optimizePerformances = QStringLiteral("");
    QString m_onlySelection = QStringLiteral("");
    bool m_useChampsValues = false;
    bool m_neverShowScale = false;
    Clock m_clock;
};
