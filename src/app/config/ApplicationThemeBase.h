#pragma once

#include "app/config/AnonymousAccountConfig.h"
#include "app/config/ApplicationInterfaceStyle.h"
#include "app/config/ApplicationXmlFile.h"
#include "app/config/Confidentiality.h"
#include "app/config/CustomHelpConfig.h"
#include "app/config/LanguageConfig.h"
#include "app/config/MapStyles.h"
#include "app/config/MiniMapStyle.h"
#include "app/config/PasswordModification.h"
#include "app/config/StartStyle.h"
#include "layers/overlays/ToolTipConfiguration.h"
#include "protocol/events/ManagerBase.h"
#include "protocol/net/XmlAnswer.h"

#include <QList>
#include <QString>

#include <optional>

class IXmlLoaderPersistor;

// An application's xml/theme.xml: the sections every client reads. Loading
// ends with "themeLoaded", applying with "themeApplied"; a file that cannot be
// fetched or read ends the step with "themeFailed" after telling the user.
class ApplicationThemeBase : public ManagerBase {
    Q_OBJECT
public:
    static inline const QString THEME_LOADED = QStringLiteral("themeLoaded");
    static inline const QString THEME_APPLIED = QStringLiteral("themeApplied");
    static inline const QString THEME_FAILED = QStringLiteral("themeFailed");
    static inline const QString DEFAULT_THEME_PATH = QStringLiteral("xml/theme.xml");
    static inline const QString JOIN_SEPARATOR = QStringLiteral("||");
    static inline const QString NO_BANNER_LOG = QStringLiteral("Aucune banner passée dans l'ApplicationTheme");
    static inline const QString UNREACHABLE_MESSAGE =
        QStringLiteral("Impossible de récupérer le thème de l'application.");
    static inline const QString UNREADABLE_MESSAGE = QStringLiteral("Erreur dans le fichier de thème de l'application");
    static inline const QString CHECK_URL_HINT = QStringLiteral(" Veuillez vérifier l'URL de l'application");
    static inline const QString GO_ONLINE_HINT = QStringLiteral(" Veuillez vous connecter à Internet");

    // The look the theme gives the whole application, for the screens to use.
    static inline uint applicationThemeColor = 0;
    static inline uint applicationRollOverColor = 0;
    static inline uint applicationSelectionColor = 0;
    static inline uint applicationTextRollOverColor = 0;
    static inline int applicationTextColor = -1;
    static inline QList<uint> applicationBackgroundGradient;

    explicit ApplicationThemeBase(QObject* parent = nullptr);
    ~ApplicationThemeBase() override;

    // The file store that keeps the copy for offline starts; not owned.
    void setPersistor(IXmlLoaderPersistor* persistor) { m_file.setPersistor(persistor); }

    void initialize();
    // Subclasses apply their own look first, then call this one.
    virtual void applyTheme();
    void applyCustomBackground();

    const QString& absoluteUrl() const { return m_absoluteUrl; }
    void setAbsoluteUrl(const QString& url) { m_absoluteUrl = url; }
    const QString& relativeThemeUrl() const { return m_relativeThemeUrl; }
    void setRelativeThemeUrl(const QString& url) { m_relativeThemeUrl = url; }

    // Null until a theme has been read.
    const AnonymousAccountConfig* anonymousAccount() const { return ptr(m_anonymousAccount); }
    AnonymousAccountConfig* anonymousAccount() { return m_anonymousAccount ? &*m_anonymousAccount : nullptr; }
    const ApplicationInterfaceStyle* interfaceStyle() const { return ptr(m_interfaceStyle); }
    const MiniMapStyle* miniMapStyle() const { return ptr(m_miniMapStyle); }
    const PasswordModification* passwordModification() const { return ptr(m_passwordModification); }
    const CustomHelpConfig* customHelpConfig() const { return ptr(m_customHelpConfig); }
    const LanguageConfig* language() const { return ptr(m_language); }
    const StartStyle* startStyle() const { return ptr(m_startStyle); }
    const MapStyles* mapStyles() const { return ptr(m_mapStyles); }
    const Confidentiality* confidentiality() const { return ptr(m_confidentiality); }
    const QString& copyright() const { return m_copyright; }
    // INITIALTOOLBAR with at least one item, inside the document kept below.
    pugi::xml_node initialToolBar() const { return m_initialToolBar; }
    const ToolTipConfiguration* toolTipConfiguration() const { return ptr(m_toolTipConfiguration); }
    // The document last read.
    const XmlAnswer& document() const { return m_document; }

protected:
    // Reads the document's sections and dispatches "themeLoaded"; subclasses
    // read theirs first, then call this one.
    virtual void xmlLoaded(const XmlAnswer& document);

    void fail(ApplicationXmlFile::Failure failure);

    template <class T>
    static const T* ptr(const std::optional<T>& value)
    {
        return value ? &*value : nullptr;
    }

private:
    ApplicationXmlFile m_file;
    XmlAnswer m_document;
    QString m_absoluteUrl;
    QString m_relativeThemeUrl = DEFAULT_THEME_PATH;
    std::optional<AnonymousAccountConfig> m_anonymousAccount;
    std::optional<ApplicationInterfaceStyle> m_interfaceStyle;
    std::optional<MiniMapStyle> m_miniMapStyle;
    std::optional<PasswordModification> m_passwordModification;
    std::optional<CustomHelpConfig> m_customHelpConfig;
    std::optional<LanguageConfig> m_language;
    std::optional<StartStyle> m_startStyle;
    std::optional<MapStyles> m_mapStyles;
    std::optional<Confidentiality> m_confidentiality;
    QString m_copyright;
    pugi::xml_node m_initialToolBar;
    XmlAnswer m_initialToolBarDocument;
    std::optional<ToolTipConfiguration> m_toolTipConfiguration;
};
