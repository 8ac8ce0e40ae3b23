#pragma once

#include "plugins/CustomInfo.h"

#include "app/plugins/AbstractPlugin.h"
#include "app/plugins/PluginKind.h"

#include <QList>
#include <QPointer>

#include <optional>

class Event;
class FicheInfoEvent;
class IFicheInfoManager;

// The presented-information extension: the server gives some sheets a
// presentation of its own (an XSL applied to the sheet answer) and a PDF
// export through another XSL. The plugin asks which sheets are concerned and
// takes over, for those only, the loading of a sheet and its PDF export.
class PresentedInfoPlugin : public AbstractPlugin {
    Q_OBJECT
public:
    static inline const QString PLUGIN_NAME = QStringLiteral("PresentedInfo");
    static inline const QString EXTENSION_ACTION = QStringLiteral("PresentedInfo.InfoPresentation");
    static inline const QString NO_RIGHT_LOG = QStringLiteral("Pas de droits sur le plugin PresentedInfo");
    static inline const QString PARAMETERS_ERROR =
        QStringLiteral("Erreur lors de la récupération des paramètres de l'extension PresentedInfo");
    static inline const QString NO_SEARCHES_RETURN_LOG =
        QStringLiteral("Impossible de trouver le noeud searches_return dans le XML de retour");
    static inline const QString NO_EVENT_LOG = QStringLiteral("Impossible de déterminer l'objet FicheInfoEvent");
    // Above the sheet manager's own handlers.
    static constexpr int LISTENER_PRIORITY = 15;
    static inline const QString PDF_MAP_SIZE_NONE = QStringLiteral("");
    // The builder's default export XSL and office kind, replaced in the body.
    static inline const QString DEFAULT_PDF_XSL = QStringLiteral("infopdf.xsl");
    static inline const QString OFFICE_PDF = QStringLiteral("OFFICE%3DPDF");
    static inline const QString OFFICE_PDFFS = QStringLiteral("OFFICE%3DPDFFS");

    explicit PresentedInfoPlugin(QObject* parent = nullptr);
    ~PresentedInfoPlugin() override;

    // How the plugin host makes it: one object for the whole run, started
    // again by every later load.
    static PluginKind kind();

    void addPluginEventListeners() override;
    // Starts the plugin: asks for the parameters when online, else reports
    // the start done at once.
    void defaultActionHandler(Event* event = nullptr);

    void getPresentedInfoParameterHandler(const XmlAnswer& answer);
    // "getData" on the sheet manager: loads a presented sheet with its XSL.
    void onOpenFicheInfoElement(FicheInfoEvent& event);
    // "getPDF" on the sheet manager: the extension's PDF export.
    void ficheInfoGetPdfHandler(FicheInfoEvent& event);
    // Opens the link of an export answer in the browser.
    void parseHTMLFile(const XmlAnswer& answer);

    bool isInfoCustom(const QString& sheetName) const;
    QString getXSLBySearchName(const QString& sheetName) const;
    bool isInfoCustomPDFFS(const QString& sheetName) const;
    std::optional<CustomInfo> getPDFFSBySearchName(const QString& sheetName) const;

    // The export body: the builder's body with the entry's XSL (percent-
    // encoded) and its USE_XSL pair in place of the default XSL, and PDFFS
    // as the office kind.
    static QString exportBody(const QString& builtBody, const QString& xsl);

    const QList<CustomInfo>& customInfos() const { return m_customInfos; }
    const QList<CustomInfo>& pdfInfos() const { return m_pdfInfos; }
    bool isInitialised() const { return m_initialised; }

private:
    static std::optional<CustomInfo> firstMatch(const QList<CustomInfo>& entries, const QString& sheetName);
    IFicheInfoManager* sheetManager() const;
    void registerSheetListeners();

    QList<CustomInfo> m_customInfos;
    QList<CustomInfo> m_pdfInfos;
    bool m_initialised = false;
    QPointer<IFicheInfoManager> m_listenedManager;
};
