#pragma once

#include "protocol/net/FormatterFactoryBase.h"

// The builders of protocol 4.1.
class FormatterFactory41 : public FormatterFactoryBase {
public:
    // Frame.
    QString createGetItCommmand() override;
    QString createGetCapabilitiesCommand() override;

    // Login, services, map and legend.
    QString createAuthCommand(const QString& login, const QString& password, bool rsa,
                              const QString& rsaKeyId) override;
    QString createRSACommand() override;
    QString createSSOAuthCommandWithGroups(const QString& userName, const QString& groups,
                                           const QString& description) override;
    QString createSSOAuthCommand(const QString& userName, const QString& userId) override;
    QString createGetServices() override;
    QString createReloadAuthenticationCommand() override;
    QString createCartoCommand(const QString& extent, const QString& outputSize, const QString& xsl, bool miniMap,
                               std::optional<bool> showScale, const QString& searchName, const QString& ids,
                               const QString& fieldValues, bool showLegend, bool showCopyrights,
                               const QString& activeLayer) override;
    QString createLegendCommand(const QString& extent, const QString& outputSize, bool ignoreGroupVisibility,
                                const QString& xsl) override;

    // Search, analysis, editing tools, map clicks and extensions.
    QString createRemoveAnalysisCommand(const QString& extent, const QString& outputSize, const QString& analyses,
                                        const QString& xsl) override;
    QString createSelectCommand(const QString& extent, const QString& outputSize, const QString& selectionLayer,
                                const QString& xsl, std::optional<bool> showScale) override;
    QString createGenericCommand(const QString& action, const Pairs& extras) override;
    QString createMenuCommand() override;
    QString createSearchCommand(const QString& searchName, const QString& switchName, bool interactive,
                                bool allFilters, bool allFilled, const QString& filterToLoad,
                                const Pairs& extras) override;
    QString createSuggestCommand(const QString& filterName, const QString& searchName, int type,
                                 const Pairs& extras) override;
    QString createGetFilterContentCommand(const QString& filterName, const QString& searchName, int type,
                                          const Pairs& extras) override;
    QString createAnalysisCommand(const QString& name, int type, const QString& extent, const QString& outputSize,
                                  bool interactive, bool clear, const QString& xsl, std::optional<bool> showScale,
                                  const Pairs& extras, const std::optional<QStringList>& legend) override;
    QString createStatisticCommand(const QString& name, const QString& outputSize, bool interactive,
                                   const QString& xsl, const Pairs& extras) override;
    QString createTableCommand(const QString& name, bool interactive, const QString& xsl,
                               const Pairs& extras) override;
    QString createEditLayer(const QString& layerName, const QString& extent, const QString& outputSize, bool snap,
                            bool interactive, const QString& filterToLoad, const Pairs& extras) override;
    QString createEditionToolCommand(const QString& layerName, const QString& added, const QString& edited,
                                     const QString& deleted, const QString& extent) override;
    QString createUpdateLegendCommand(const QString& extent, const QString& legendChange, const QString& outputSize,
                                      bool noLegendBack) override;
    QString createReOrderLegendCommand(const QString& sourceNode, const QString& destinationNode,
                                       int position) override;
    QString createClearMapCommand(const QString& extent, const QString& outputSize) override;
    QString createGeoCodeCommand() override;
    QString createThreadKillCommand() override;
    QString createDisconnectCommand() override;
    QString createObjectClickCommand(const QPointF& point, double tolerance, const QString& layer, bool useSelection,
                                     const QString& xsl) override;
    QString createObjectSelectCotationCommand(const QPointF& point, double tolerance,
                                              const QString& selectionLayer) override;
    QString createCotationCommand(double perimeterCoefficient, double areaCoefficient,
                                  const QString& outputSize) override;
    QString createPluginCommand(const QString& name, const Pairs& extras) override;
    QString createFieldInfoCommand(const QString& searchName) override;

    // Information sheets and geocoding.
    QString createInformationAlphaCommand(const QString& sheetName, const QString& ids, const QString& outputSize,
                                          bool update, const QString& firstValue, const QString& secondValue,
                                          const QString& exportField, bool onSearch, const QString& xsl) override;
    QString createGetProgressCommand(const QString& clientId) override;
    QString createInformationAlphaHTMLCommand(const QString& sheetName, const QString& ids, const QString& outputSize,
                                              bool onSearch, const QString& firstValue,
                                              const QString& secondValue) override;
    QString createInfoSheetAddCommand(const QString& sheetName, const QString& state, const Pairs& extras) override;
    QString createInformationAlphaEmptyCommand(const QString& sheetName, const QString& ident,
                                               const QString& outputSize) override;
    QString createInformationAlphaJoinEmptyCommand(const QString& joinField, const QString& joinedSheet,
                                                   const QString& joinValue, const QString& xsl) override;
    QString createInfoSheetUpdateCommand(const QString& sheetName, const QString& idField, const QString& state,
                                         const Pairs& extras) override;
    QString createInformationGeoCommand(int shapeId, const QString& editName, const QString& updateFlag) override;
    QString createGeoUpdateCommand(int shapeId, const QString& editName, const QString& updateFlag,
                                   const Pairs& extras) override;
    QString createInformationFilterFieldContent(const QString& sheetName, const QString& fieldName,
                                                const QString& ident) override;

    // Selection, draw layers, administration and exports.
    QString createAuthentificationMemberManage(const QString& action, const QString& memberId,
                                               const QString& distinguishedName, const Pairs& extras) override;
    QString createClearSelectionCommand(const QString& extent, const QString& outputSize) override;
    QString createSelectToolCommand(const QString& shapes, const QString& extent, const QString& outputSize,
                                    const QString& activeLayer, bool selection, bool clearSelection) override;
    QString createManageDrawLayersCommand(const QString& action, const QString& layerName, const QString& id,
                                          const QString& shared) override;
    QString createManageAdminTokenCommand(const QString& action) override;
    QString createExportPDFMapCommand(const QString& extent, const QString& outputSize,
                                      const std::optional<QString>& model, const QString& orientation,
                                      const QString& title, bool showLegend, std::optional<bool> showScale,
                                      const QString& preservedScale) override;
    QString createExportInfoPdfCommand(const QString& sheetName, const QString& ids, const QString& outputSize,
                                       int useXsl, bool onSearch, const QString& firstValue,
                                       const QString& secondValue, const QString& xsl) override;
    QString createExportPDFMultiCommand(const QString& outputSize, const QList<ExportItem>& exports,
                                        const QString& xsl, bool showLegend, bool showScale) override;
    QString createExportInfoRtfCommand(const QString& sheetName, const QString& ids, const QString& outputSize,
                                       int useXsl, bool onSearch, const QString& firstValue,
                                       const QString& secondValue) override;
    QString createExportInfoExcelCommand(const QString& searchName, const QStringList& ids,
                                         const QString& exportField, bool officeBuilder, bool useSelection,
                                         const QString& firstValue, const QString& secondValue) override;
    QString createExportInfoWordCommand(const QString& sheetName, const QStringList& ids, const QString& outputSize,
                                        const QString& documentModel, const QString& logo, bool onSearch,
                                        const QString& firstValue, const QString& secondValue) override;
    QString createExportInfoExcelParsedCommand(const QString& searchName, const QString& ids,
                                               const QString& outputSize, const QString& xsl) override;
    QString createExportImageBase64(const QString& base64, const QString& outputFormat) override;
    QString createGetExportModelsCommand() override;
    QString createExportPDFModelMapCommand(const QString& extent, const QString& outputSize, const QString& model,
                                           const QString& preservedScale, const Pairs& extras) override;

protected:
    // "SELECT" and "ALPHAJ" (ids and one more "@") on a search, else
    // "INFONAME" and "IDENT".
    QStringList& addSearchOrInfoParameters(QStringList& items, const QString& name, const QString& ids,
                                           bool onSearch) const;
    // "CHAMPS1" always, "CHAMPS2" only for a non-empty second value; the
    // values themselves only travel when useChampsValues is set.
    QStringList& addFieldsParameters(QStringList& items, const QString& first,
                                     const QString& second = QString()) const;
    // The ACTION word, "TYPE", "NAME" and "FILTERNAME" of a filter's content.
    QString filterCommand(const QString& word, const QString& filterName, const QString& searchName, int type,
                          const Pairs& extras);
    // The ACTION items of a sheet exported as an office document.
    QStringList officeInfoItems(const QString& sheetName, const QString& ids, const QString& outputSize, int useXsl,
                                bool onSearch, const QString& office, const QString& firstValue,
                                const QString& secondValue) const;
    // The ACTION items of an information sheet.
    QStringList informationAlphaItems(const QString& sheetName, const QString& ids, const QString& outputSize,
                                      bool update, const QString& firstValue, const QString& secondValue,
                                      const QString& exportField, bool onSearch) const;
    // The session user, the ACTION text, "XSL" and the default data.
    QString userActionCommand(const QString& actionText, const QString& xsl) const;
    // Where 4.1 names the map in the ACTION text; later protocols send it
    // with the default data instead.
    virtual QStringList& addLocationToAction(QStringList& items) const;
    // Where later protocols insert their performance options; none here.
    virtual QStringList& addOptPerfToAction(QStringList& items) const;
    // The "OFFICE" word of a spreadsheet export.
    virtual QString excelOffice() const { return QStringLiteral("EXCEL"); }
    // The error line of a builder this protocol does not offer.
    void notImplemented(const QString& method) const;
};
