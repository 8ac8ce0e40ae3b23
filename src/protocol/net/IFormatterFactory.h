#pragma once

#include "protocol/net/RequestFormatter.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <pugixml.hpp>

#include <memory>
#include <optional>

class ServerConfig;
class User;

// The command builder: one operation per server command, each returning the
// encoded form body (a null text where the protocol has no such command).
// Values are written as passed; a passed text may itself hold further
// "!"-separated sub-parameters. Arguments whose default differs between
// protocol versions are optional: absent takes the default of the version.
class IFormatterFactory {
public:
    // Extra pairs handed in by a caller, appended in order.
    using Pairs = RequestFormatter::Record;
    // One search of a multi-search PDF export.
    struct ExportItem {
        QString searchName;
        QString alphaJ;
    };

    static inline const QString NULL_XSL = QStringLiteral("null");
    static inline const QString DEFAULT_INFO_OUTPUT_SIZE = QStringLiteral("600@400");
    static inline const QString DEFAULT_STATE = QStringLiteral("YES");

    virtual ~IFormatterFactory() = default;

    virtual std::shared_ptr<User> user() const = 0;
    virtual void setUser(std::shared_ptr<User> user) = 0;
    virtual std::shared_ptr<ServerConfig> serverConfig() const = 0;
    virtual void setServerConfig(std::shared_ptr<ServerConfig> config) = 0;
    virtual QString optimizePerformances() const = 0;
    virtual void setOptimizePerformances(const QString& value) = 0;
    virtual QString onlySelection() const = 0;
    virtual void setOnlySelection(const QString& value) = 0;
    virtual bool neverShowScale() const = 0;
    virtual void setNeverShowScale(bool value) = 0;
    virtual bool useChampsValues() const = 0;
    virtual void setUseChampsValues(bool value) = 0;

    // Inserts the node's XML text before the first "</clientParams>".
    virtual void addNodeToParamXML(const pugi::xml_node& node) = 0;
    // Removes the elements of that name (case-insensitive) from the block.
    virtual void removeNodeFromParamXML(const QString& name) = 0;
    virtual bool isOptimized() const = 0;

    // Frame.
    virtual QString createGetItCommmand() = 0;
    virtual QString createGetCapabilitiesCommand() = 0;

    // Login, services, map and legend.
    virtual QString createAuthCommand(const QString& login, const QString& password, bool rsa = false,
                                      const QString& rsaKeyId = QStringLiteral("")) = 0;
    virtual QString createRSACommand() = 0;
    virtual QString createSSOAuthCommandWithGroups(const QString& userName, const QString& groups,
                                                   const QString& description) = 0;
    virtual QString createSSOAuthCommand(const QString& userName, const QString& userId) = 0;
    virtual QString createGetServices() = 0;
    virtual QString createReloadAuthenticationCommand() = 0;
    virtual QString createCartoCommand(const QString& extent, const QString& outputSize,
                                       const QString& xsl = NULL_XSL, bool miniMap = false,
                                       std::optional<bool> showScale = std::nullopt,
                                       const QString& searchName = QString(), const QString& ids = QString(),
                                       const QString& fieldValues = QString(), bool showLegend = true,
                                       bool showCopyrights = true, const QString& activeLayer = QString()) = 0;
    virtual QString createLegendCommand(const QString& extent, const QString& outputSize,
                                        bool ignoreGroupVisibility = false, const QString& xsl = NULL_XSL) = 0;

    // Search, analysis, editing tools, map clicks and extensions.
    virtual QString createRemoveAnalysisCommand(const QString& extent, const QString& outputSize,
                                                const QString& analyses, const QString& xsl = NULL_XSL) = 0;
    virtual QString createSelectCommand(const QString& extent, const QString& outputSize,
                                        const QString& selectionLayer, const QString& xsl = NULL_XSL,
                                        std::optional<bool> showScale = std::nullopt) = 0;
    virtual QString createGenericCommand(const QString& action, const Pairs& extras = {}) = 0;
    virtual QString createMenuCommand() = 0;
    virtual QString createSearchCommand(const QString& searchName, const QString& switchName = QString(),
                                        bool interactive = true, bool allFilters = true, bool allFilled = true,
                                        const QString& filterToLoad = QString(), const Pairs& extras = {}) = 0;
    virtual QString createSuggestCommand(const QString& filterName, const QString& searchName, int type = 1,
                                         const Pairs& extras = {}) = 0;
    virtual QString createGetFilterContentCommand(const QString& filterName, const QString& searchName,
                                                  int type = 1, const Pairs& extras = {}) = 0;
    virtual QString createAnalysisCommand(const QString& name, int type, const QString& extent,
                                          const QString& outputSize, bool interactive, bool clear = false,
                                          const QString& xsl = NULL_XSL,
                                          std::optional<bool> showScale = std::nullopt,
                                          const Pairs& extras = {},
                                          const std::optional<QStringList>& legend = std::nullopt) = 0;
    virtual QString createStatisticCommand(const QString& name, const QString& outputSize, bool interactive,
                                           const QString& xsl = NULL_XSL, const Pairs& extras = {}) = 0;
    virtual QString createTableCommand(const QString& name, bool interactive = false,
                                       const QString& xsl = NULL_XSL, const Pairs& extras = {}) = 0;
    virtual QString createEditLayer(const QString& layerName, const QString& extent, const QString& outputSize,
                                    bool snap = false, bool interactive = false,
                                    const QString& filterToLoad = QString(), const Pairs& extras = {}) = 0;
    virtual QString createEditionToolCommand(const QString& layerName, const QString& added,
                                             const QString& edited, const QString& deleted,
                                             const QString& extent) = 0;
    virtual QString createUpdateLegendCommand(const QString& extent, const QString& legendChange,
                                              const QString& outputSize, bool noLegendBack = false) = 0;
    virtual QString createReOrderLegendCommand(const QString& sourceNode, const QString& destinationNode,
                                               int position) = 0;
    virtual QString createClearMapCommand(const QString& extent, const QString& outputSize) = 0;
    virtual QString createGeoCodeCommand() = 0;
    virtual QString createThreadKillCommand() = 0;
    virtual QString createDisconnectCommand() = 0;
    virtual QString createObjectClickCommand(const QPointF& point, double tolerance,
                                             const QString& layer = QString(), bool useSelection = false,
                                             const QString& xsl = NULL_XSL) = 0;
    virtual QString createObjectSelectCotationCommand(const QPointF& point, double tolerance,
                                                      const QString& selectionLayer = QString()) = 0;
    virtual QString createCotationCommand(double perimeterCoefficient, double areaCoefficient,
                                          const QString& outputSize) = 0;
    virtual QString createPluginCommand(const QString& name, const Pairs& extras = {}) = 0;
    virtual QString createFieldInfoCommand(const QString& searchName) = 0;

    // Information sheets and geocoding.
    virtual QString createInformationAlphaCommand(const QString& sheetName, const QString& ids,
                                                  const QString& outputSize = DEFAULT_INFO_OUTPUT_SIZE,
                                                  bool update = false,
                                                  const QString& firstValue = QStringLiteral(""),
                                                  const QString& secondValue = QStringLiteral(""),
                                                  const QString& exportField = QString(), bool onSearch = true,
                                                  const QString& xsl = NULL_XSL) = 0;
    virtual QString createGetProgressCommand(const QString& clientId = QString()) = 0;
    virtual QString createInformationAlphaHTMLCommand(const QString& sheetName, const QString& ids,
                                                      const QString& outputSize = DEFAULT_INFO_OUTPUT_SIZE,
                                                      bool onSearch = true,
                                                      const QString& firstValue = QStringLiteral(""),
                                                      const QString& secondValue = QStringLiteral("")) = 0;
    virtual QString createInfoSheetAddCommand(const QString& sheetName, const QString& state = DEFAULT_STATE,
                                              const Pairs& extras = {}) = 0;
    virtual QString createInformationAlphaEmptyCommand(const QString& sheetName, const QString& ident,
                                                       const QString& outputSize = DEFAULT_INFO_OUTPUT_SIZE) = 0;
    virtual QString createInformationAlphaJoinEmptyCommand(const QString& joinField, const QString& joinedSheet,
                                                           const QString& joinValue,
                                                           const QString& xsl = QString()) = 0;
    virtual QString createInfoSheetUpdateCommand(const QString& sheetName, const QString& idField,
                                                 const QString& state = DEFAULT_STATE,
                                                 const Pairs& extras = {}) = 0;
    virtual QString createInformationGeoCommand(int shapeId, const QString& editName,
                                                const QString& updateFlag = QStringLiteral("0")) = 0;
    virtual QString createGeoUpdateCommand(int shapeId, const QString& editName,
                                           const QString& updateFlag = QStringLiteral("0"),
                                           const Pairs& extras = {}) = 0;
    virtual QString createInformationFilterFieldContent(const QString& sheetName, const QString& fieldName,
                                                        const QString& ident) = 0;

    // Selection, draw layers, administration and exports.
    virtual QString createAuthentificationMemberManage(const QString& action, const QString& memberId,
                                                       const QString& distinguishedName = QString(),
                                                       const Pairs& extras = {}) = 0;
    virtual QString createClearSelectionCommand(const QString& extent, const QString& outputSize) = 0;
    virtual QString createSelectToolCommand(const QString& shapes, const QString& extent,
                                            const QString& outputSize, const QString& activeLayer = QString(),
                                            bool selection = false, bool clearSelection = true) = 0;
    virtual QString createManageDrawLayersCommand(const QString& action,
                                                  const QString& layerName = QStringLiteral(""),
                                                  const QString& id = QStringLiteral(""),
                                                  const QString& shared = QStringLiteral("")) = 0;
    virtual QString createManageAdminTokenCommand(const QString& action) = 0;
    virtual QString createExportPDFMapCommand(const QString& extent, const QString& outputSize,
                                              const std::optional<QString>& model = std::nullopt,
                                              const QString& orientation = QStringLiteral("portrait"),
                                              const QString& title = QStringLiteral(""), bool showLegend = true,
                                              std::optional<bool> showScale = std::nullopt,
                                              const QString& preservedScale = QString()) = 0;
    virtual QString createExportInfoPdfCommand(const QString& sheetName, const QString& ids,
                                               const QString& outputSize, int useXsl = 0, bool onSearch = true,
                                               const QString& firstValue = QStringLiteral(""),
                                               const QString& secondValue = QStringLiteral(""),
                                               const QString& xsl = QString()) = 0;
    virtual QString createExportPDFMultiCommand(const QString& outputSize, const QList<ExportItem>& exports,
                                                const QString& xsl = QStringLiteral("infopdfmulti.xsl"),
                                                bool showLegend = false, bool showScale = false) = 0;
    virtual QString createExportInfoRtfCommand(const QString& sheetName, const QString& ids,
                                               const QString& outputSize, int useXsl = 0, bool onSearch = true,
                                               const QString& firstValue = QStringLiteral(""),
                                               const QString& secondValue = QStringLiteral("")) = 0;
    virtual QString createExportInfoExcelCommand(const QString& searchName, const QStringList& ids,
                                                 const QString& exportField = QString(),
                                                 bool officeBuilder = false, bool useSelection = false,
                                                 const QString& firstValue = QStringLiteral(""),
                                                 const QString& secondValue = QStringLiteral("")) = 0;
    virtual QString createExportInfoWordCommand(const QString& sheetName, const QStringList& ids,
                                                const QString& outputSize, const QString& documentModel = QString(),
                                                const QString& logo = QString(), bool onSearch = true,
                                                const QString& firstValue = QStringLiteral(""),
                                                const QString& secondValue = QStringLiteral("")) = 0;
    virtual QString createExportInfoExcelParsedCommand(const QString& searchName, const QString& ids,
                                                       const QString& outputSize, const QString& xsl) = 0;
    virtual QString createExportImageBase64(const QString& base64, const QString& outputFormat) = 0;
    virtual QString createGetExportModelsCommand() = 0;
    virtual QString createExportPDFModelMapCommand(const QString& extent, const QString& outputSize,
                                                   const QString& model = QStringLiteral("default"),
                                                   const QString& preservedScale = QString(),
                                                   const Pairs& extras = {}) = 0;
};
