#include "protocol/net/FormatterFactory43.h"

#include "protocol/log/CommandLogMask.h"
#include "protocol/util/NumberUtils.h"
#include "protocol/model/User.h"

FormatterFactory43::Pairs FormatterFactory43::getDefaultData() const
{
    return {{QStringLiteral("LOCATION"), getLocation()},
            {QStringLiteral("PORT"), getPort()},
            {QStringLiteral("RESPONSE_TYPE"), QStringLiteral("xml")},
            {QStringLiteral("dummy"), now()}};
}

QStringList& FormatterFactory43::addOptPerfToAction(QStringList& items) const
{
    if (!optimizePerformances().isEmpty())
        items << "ANTIALIAS=0" << "COMPRESSION=0.5";
    if (!onlySelection().isEmpty())
        items << "ONLYSELECTION=1";
    return items;
}

// Login, services, map and legend -------------------------------------------

QString FormatterFactory43::createAuthCommand(const QString& login, const QString& password, bool rsa,
                                              const QString& rsaKeyId)
{
    const QStringList items = rsa ? QStringList{"ConnectRSAXML", "IDRSA=" + rsaKeyId, "PASSWORD=" + password,
                                                "USERNAME=" + login}
                                  : QStringList{"ConnectXML", "PASSWORD=" + User::md5Hex(password),
                                                "USERNAME=" + login};
    RequestFormatter f;
    f.push("ACTION", action(items));
    f.pushObject(getDefaultData());
    return f.serialize();
}

QString FormatterFactory43::createRSACommand()
{
    RequestFormatter f;
    f.push("ACTION", "GetConnectionPageRSA");
    f.push("XSL", "formlogin.xsl");
    f.pushObject(getDefaultData());
    return f.serialize();
}

QString FormatterFactory43::createSSOAuthCommandWithGroups(const QString& userName, const QString& groups,
                                                           const QString& description)
{
    // The single-sign-on id logs the user in: no log may show it.
    CommandLogMask::addSecret(description);
    RequestFormatter f;
    f.push("ACTION", action({"SSOConnect", "USERNAME=" + userName, "GROUPS=" + groups,
                             "DESCRIPTION=" + description}));
    f.pushObject(getDefaultData());
    return f.serialize();
}

QString FormatterFactory43::createSSOAuthCommand(const QString& userName, const QString& userId)
{
    CommandLogMask::addSecret(userId);
    RequestFormatter f;
    f.push("ACTION", "VerifyUser");
    f.push("USER", userName + "!" + userId);
    f.pushObject(getDefaultData());
    return f.serialize();
}

QString FormatterFactory43::createGetServices()
{
    RequestFormatter f;
    f.pushObject(getUserPrefix());
    f.push("ACTION", "GetServices");
    f.pushObject(getDefaultData());
    return f.serialize();
}

QString FormatterFactory43::createCartoCommand(const QString& extent, const QString& outputSize, const QString& xsl,
                                               bool miniMap, std::optional<bool> showScale,
                                               const QString& searchName, const QString& ids,
                                               const QString& fieldValues, bool showLegend, bool showCopyrights,
                                               const QString& activeLayer)
{
    QStringList items{"BuildMap", "EMPRISE=" + extent, "OUTPUTSIZE=" + outputSize,
                      "SHOWECHELLE=" + flag(showScale.value_or(false)),
                      "SHOWLEGENDE=" + flag(showLegend && !miniMap), "SHOWCOPYRIGHTS=" + flag(showCopyrights)};
    if (!activeLayer.isEmpty())
        items << "ACTIVE_LAYER_NAME=" + activeLayer;
    if (!searchName.isEmpty() && !ids.isEmpty()) {
        items << "SELECT=" + searchName << "ALPHAJ=" + ids;
        if (!fieldValues.isEmpty())
            addFieldsParameters(items, fieldValues);
    }
    if (miniMap)
        items << "MINIMAP=1";
    addOptPerfToAction(items);
    items << "PARAMXML=" + getParamXML();

    return userActionCommand(action(items), xsl);
}

QString FormatterFactory43::createLegendCommand(const QString& extent, const QString& outputSize,
                                                bool ignoreGroupVisibility, const QString& xsl)
{
    return userActionCommand(action({"GetLegend", "EMPRISE=" + extent,
                                     "IGNORE_GROUP_VISIBILITY=" + flag(ignoreGroupVisibility),
                                     "OUTPUTSIZE=" + outputSize}),
                             xsl);
}

QString FormatterFactory43::createUpdateLegendCommand(const QString& extent, const QString& legendChange,
                                                      const QString& outputSize, bool noLegendBack)
{
    QStringList items{"UpdateLegende", "EMPRISE=" + extent, "OUTPUTSIZE=" + outputSize,
                      "SHOWLEGENDE=" + flag(!noLegendBack), "LEGEND=" + legendChange};
    addOptPerfToAction(items);

    return userActionCommand(action(items), QStringLiteral("null"));
}

QString FormatterFactory43::createReOrderLegendCommand(const QString&, const QString&, int)
{
    return QString();
}

QString FormatterFactory43::createMenuCommand()
{
    RequestFormatter f;
    f.pushObject(getUserPrefix());
    f.push("ACTION", "GetFonction");
    f.push("XSL", "null");
    f.push("LOCATION", getLocation());
    f.pushObject(getDefaultData());
    return f.serialize();
}

QString FormatterFactory43::createThreadKillCommand()
{
    RequestFormatter f;
    f.push("ACTION", action({"ThreadKill", "SESSION_ID=" + sessionId()}));
    f.pushObject(getDefaultData());
    return f.serialize();
}

// Search, analysis, editing tools, map clicks and extensions ----------------

QString FormatterFactory43::createRemoveAnalysisCommand(const QString& extent, const QString& outputSize,
                                                        const QString& analyses, const QString& xsl)
{
    QStringList items{"RemoveAnalyse", "ANALYSES=" + analyses, "EMPRISE=" + extent, "OUTPUTSIZE=" + outputSize};
    addOptPerfToAction(items);

    return userActionCommand(action(items), xsl);
}

QString FormatterFactory43::createSelectCommand(const QString& extent, const QString& outputSize,
                                                const QString& selectionLayer, const QString& xsl,
                                                std::optional<bool> showScale)
{
    QStringList items{"Select",
                      "EMPRISE=" + extent,
                      "SELECTION_EXTENT=" + extent,
                      "OUTPUTSIZE=" + outputSize,
                      "SHOWECHELLE=" + flag(showScale.value_or(false)),
                      "SELECTION_LAYER=" + selectionLayer};
    addOptPerfToAction(items);

    return userActionCommand(action(items), xsl);
}

QString FormatterFactory43::createGenericCommand(const QString& actionText, const Pairs& extras)
{
    RequestFormatter f;
    f.pushObject(getUserPrefix());
    f.push("ACTION", actionText);
    f.pushObject(extras);
    f.pushObject(getDefaultData());
    return f.serialize();
}

QString FormatterFactory43::createSearchCommand(const QString& searchName, const QString& switchName,
                                                bool interactive, bool allFilters, bool allFilled,
                                                const QString& filterToLoad, const Pairs& extras)
{
    // NAME comes first: the queue's cancel key covers the word and NAME.
    QStringList items{"Recherche", "NAME=" + searchName, "INTERACTIVE=" + flag(interactive),
                      "ALLFILTERS=" + flag(allFilters), "ALLFILLED=" + flag(allFilled)};
    if (!switchName.isEmpty())
        items << switchName + "=1";
    if (!filterToLoad.isEmpty())
        items << "FILTERTOLOAD=" + filterToLoad;

    RequestFormatter f;
    f.pushObject(getUserPrefix());
    f.push("ACTION", action(items));
    f.pushObject(extras);
    f.push("XSL", "null");
    f.pushObject(getDefaultData());
    return f.serialize();
}

QString FormatterFactory43::createGetFilterContentCommand(const QString& filterName, const QString& searchName,
                                                          int type, const Pairs& extras)
{
    return filterCommand(QStringLiteral("GetFilterContent"), filterName, searchName, type, extras);
}

QString FormatterFactory43::createAnalysisCommand(const QString& name, int type, const QString& extent,
                                                  const QString& outputSize, bool interactive, bool clear,
                                                  const QString& xsl, std::optional<bool> showScale,
                                                  const Pairs& extras, const std::optional<QStringList>& legend)
{
    QStringList items{"BuildAnalyse",
                      "NAME=" + name,
                      "CLEARANALYSE=" + flag(clear),
                      "INTERACTIVE=" + flag(interactive),
                      "EMPRISE=" + extent,
                      "OUTPUTSIZE=" + outputSize,
                      "SHOWECHELLE=" + flag(showScale.value_or(false)),
                      "TYPE=" + QString::number(type)};
    addOptPerfToAction(items);
    if (legend)
        items << "LEGEND=" + legend->join(QLatin1Char('@'));

    RequestFormatter f;
    f.pushObject(getUserPrefix());
    f.push("ACTION", action(items));
    f.pushObject(extras);
    f.push("XSL", xsl);
    f.pushObject(getDefaultData());
    return f.serialize();
}

QString FormatterFactory43::createStatisticCommand(const QString& name, const QString&, bool interactive,
                                                   const QString& xsl, const Pairs& extras)
{
    RequestFormatter f;
    f.pushObject(getUserPrefix());
    f.push("ACTION", action({"BuildStatistique", "NAME=" + name, "INTERACTIVE=" + flag(interactive)}));
    f.pushObject(extras);
    f.push("LOCATION", getLocation());
    f.push("XSL", xsl);
    f.pushObject(getDefaultData());
    return f.serialize();
}

QString FormatterFactory43::createTableCommand(const QString& name, bool interactive, const QString& xsl,
                                               const Pairs& extras)
{
    RequestFormatter f;
    f.pushObject(getUserPrefix());
    f.push("ACTION", action({"BuildTableauBord", "NAME=" + name, "INTERACTIVE=" + flag(interactive)}));
    f.pushObject(extras);
    f.push("XSL", xsl);
    f.push("LOCATION", getLocation());
    f.pushObject(getDefaultData());
    return f.serialize();
}

QString FormatterFactory43::createEditLayer(const QString& layerName, const QString& extent,
                                            const QString& outputSize, bool snap, bool interactive,
                                            const QString& filterToLoad, const Pairs& extras)
{
    QStringList items{"EditLayer",
                      "NAME=" + layerName,
                      "EMPRISE=" + extent,
                      "OUTPUTSIZE=" + outputSize,
                      "INTERACTIVE=" + flag(interactive),
                      "LAYER_EDITION=1",
                      "LAYER_EDITION_XML=1"};
    if (snap)
        items << "LAYER_SNAP_XML=1";
    if (!filterToLoad.isEmpty())
        items << "FILTERTOLOAD=" + filterToLoad;

    RequestFormatter f;
    f.pushObject(getUserPrefix());
    f.push("ACTION", action(items));
    f.pushObject(extras);
    f.pushObject(getDefaultData());
    return f.serialize();
}

QString FormatterFactory43::createEditionToolCommand(const QString& layerName, const QString& added,
                                                     const QString& edited, const QString& deleted,
                                                     const QString& extent)
{
    RequestFormatter f;
    f.pushObject(getUserPrefix());
    f.push("ACTION", action({"EditionTool", "MODIFNAME=" + layerName, "ADDED=" + added, "EDITED=" + edited,
                             "DELETED=" + deleted, "SELECTION", "EMPRISE=" + extent}));
    f.pushObject(getDefaultData());
    return f.serialize();
}

QString FormatterFactory43::createGeoCodeCommand()
{
    RequestFormatter f;
    f.pushObject(getUserPrefix());
    f.push("ACTION", "GetGeometryModification");
    f.pushObject(getDefaultData());
    return f.serialize();
}

QString FormatterFactory43::createObjectClickCommand(const QPointF& point, double tolerance, const QString& layer,
                                                     bool useSelection, const QString& xsl)
{
    QStringList items{"ClickMap", "POSITION=" + NumberUtils::toText(point.x()) + "@" + NumberUtils::toText(point.y())
                                      + "@" + NumberUtils::toText(tolerance)};
    if (!layer.isEmpty())
        items << "OBJETCLICK=-1@" + layer;
    if (useSelection)
        items << "USE_SELECTION=1";

    return userActionCommand(action(items), xsl);
}

QString FormatterFactory43::createObjectSelectCotationCommand(const QPointF& point, double tolerance,
                                                              const QString& selectionLayer)
{
    QStringList items{"Select", "SELECTION_EXTENT=" + NumberUtils::toText(point.x() - tolerance) + "@"
                                    + NumberUtils::toText(point.y() - tolerance) + "@"
                                    + NumberUtils::toText(tolerance) + "@" + NumberUtils::toText(tolerance)};
    if (!selectionLayer.isEmpty())
        items << "SELECTION_LAYER=" + selectionLayer;
    addOptPerfToAction(items);

    return userActionCommand(action(items), QStringLiteral("null"));
}

QString FormatterFactory43::createCotationCommand(double perimeterCoefficient, double areaCoefficient,
                                                  const QString& outputSize)
{
    return userActionCommand(action({"Cotation", "COTATION=1", "OUTPUTSIZE=" + outputSize,
                                     "COEFPERIMETRE=" + NumberUtils::toText(perimeterCoefficient),
                                     "COEFSURFACE=" + NumberUtils::toText(areaCoefficient)}), QStringLiteral("null"));
}

// Information sheets and geocoding ------------------------------------------

QString FormatterFactory43::createInformationAlphaCommand(const QString& sheetName, const QString& ids,
                                                          const QString& outputSize, bool update,
                                                          const QString& firstValue, const QString& secondValue,
                                                          const QString& exportField, bool onSearch,
                                                          const QString& xsl)
{
    const QStringList items =
        informationAlphaItems(sheetName, ids, outputSize, update, firstValue, secondValue, exportField, onSearch);

    return userActionCommand(action(items), xsl);
}

QString FormatterFactory43::createGetProgressCommand(const QString& clientId)
{
    RequestFormatter f;
    f.push("USER", userName() + "!-1");
    f.push("ACTION", action({"Plugin", "NAME=Tramelis.action"}));
    f.push("PLUGIN_ACTION", "GetProgress");
    f.push("progressClientID", clientId.isEmpty() ? sessionId() : clientId);
    f.push("PORT", getPort());
    return f.serialize();
}

QString FormatterFactory43::createInformationAlphaHTMLCommand(const QString& sheetName, const QString& ids,
                                                              const QString& outputSize, bool onSearch,
                                                              const QString& firstValue, const QString& secondValue)
{
    QStringList items{"GetInfo", "EMPRISE=ALL", "OUTPUTSIZE=" + outputSize};
    addSearchOrInfoParameters(items, sheetName, ids, onSearch);
    addFieldsParameters(items, firstValue, secondValue);
    items << "PARAMXML=" + getParamXML();
    addOptPerfToAction(items);

    RequestFormatter f;
    f.pushObject(getUserPrefix());
    f.push("ACTION", action(items));
    f.push("XSL", "info.xsl");
    f.push("PORT", getPort());
    f.push("LOCATION", getLocation());
    return f.serialize();
}

QString FormatterFactory43::createInfoSheetAddCommand(const QString& sheetName, const QString&, const Pairs& extras)
{
    RequestFormatter f;
    f.pushObject(getUserPrefix());
    f.push("ACTION", action({"AddRecordAlpha", "INFONAME=" + sheetName}));
    f.pushObject(extras);
    f.pushObject(getDefaultData());
    return f.serialize();
}

QString FormatterFactory43::createInformationAlphaEmptyCommand(const QString& sheetName, const QString& ident,
                                                               const QString& outputSize)
{
    return userActionCommand(action({"GetInfo", "EMPRISE=ALL", "OUTPUTSIZE=" + outputSize, "INFONAME=" + sheetName,
                                     "IDENT=" + ident}), QStringLiteral("null"));
}

QString FormatterFactory43::createInformationAlphaJoinEmptyCommand(const QString& joinField,
                                                                   const QString& joinedSheet,
                                                                   const QString& joinValue, const QString& xsl)
{
    RequestFormatter f;
    f.pushObject(getUserPrefix());
    f.push("ACTION", action({"GetInfoAddRecordForm", "INFONAME=" + joinedSheet, "JOINFIELD=" + joinField,
                             "PARAMXML=" + getParamXML()}));
    f.push(joinField, joinValue);
    // Only an absent XSL becomes "null"; an empty one is sent empty.
    f.push("XSL", xsl.isNull() ? NULL_XSL : xsl);
    f.pushObject(getDefaultData());
    return f.serialize();
}

QString FormatterFactory43::createInfoSheetUpdateCommand(const QString& sheetName, const QString& idField,
                                                         const QString&, const Pairs& extras)
{
    RequestFormatter f;
    f.pushObject(getUserPrefix());
    f.push("ACTION", "Update");
    f.push("IDFIELD", idField);
    f.push("INFONAME", sheetName);
    f.pushObject(extras);
    f.pushObject(getDefaultData());
    return f.serialize();
}

QString FormatterFactory43::createInformationGeoCommand(int shapeId, const QString& editName, const QString&)
{
    return userActionCommand(
        action({"GetGeocodeInfo", "IDGEO=" + QString::number(shapeId), "MODIFNAME=" + editName}),
        QStringLiteral("null"));
}

QString FormatterFactory43::createGeoUpdateCommand(int shapeId, const QString& editName, const QString& updateFlag,
                                                   const Pairs& extras)
{
    RequestFormatter f;
    f.pushObject(getUserPrefix());
    f.push("ACTION", action({"Geocode", "IDGEO=" + QString::number(shapeId), "MODIFNAME=" + editName,
                             "UPDATEINFO=" + updateFlag}));
    f.pushObject(extras);
    f.push("XSL", "null");
    f.pushObject(getDefaultData());
    return f.serialize();
}

QString FormatterFactory43::createInformationFilterFieldContent(const QString& sheetName, const QString& fieldName,
                                                                const QString& ident)
{
    return userActionCommand(action({"InfoFieldFilter", "INFONAME=" + sheetName, "FIELDNAME=" + fieldName,
                                     "ALPHAJ=" + ident}), QStringLiteral("null"));
}

// Selection, draw layers, administration and exports ------------------------

QString FormatterFactory43::createAuthentificationMemberManage(const QString&, const QString&, const QString&,
                                                               const Pairs&)
{
    return QString();
}

QString FormatterFactory43::createClearSelectionCommand(const QString& extent, const QString& outputSize)
{
    QStringList items{"ClearSelection", "EMPRISE=" + extent, "OUTPUTSIZE=" + outputSize, "CLEAR_DRAWING=1"};
    addOptPerfToAction(items);

    return userActionCommand(action(items), QStringLiteral("null"));
}

QString FormatterFactory43::createSelectToolCommand(const QString& shapes, const QString& extent,
                                                    const QString& outputSize, const QString& activeLayer,
                                                    bool selection, bool clearSelection)
{
    QStringList items{"SelectTool", "SHAPES=" + shapes};
    if (!activeLayer.isEmpty())
        items << "ACTIVE_LAYER_NAME=" + activeLayer;
    if (selection)
        items << "SELECTION=1" << "CLEAR_DRAWING=0";
    else
        items << "CLEAR_DRAWING=1";
    items << "CLEAR_SELECTION=" + flag(clearSelection) << "EMPRISE=" + extent << "SHOWLEGENDE=0";
    addOptPerfToAction(items);
    items << "OUTPUTSIZE=" + outputSize;

    return userActionCommand(action(items), QStringLiteral("null"));
}

QString FormatterFactory43::createManageDrawLayersCommand(const QString&, const QString&, const QString&,
                                                          const QString&)
{
    return QString();
}

QString FormatterFactory43::createExportPDFMapCommand(const QString& extent, const QString& outputSize,
                                                      const std::optional<QString>& model,
                                                      const QString& orientation, const QString& title,
                                                      bool showLegend, std::optional<bool> showScale,
                                                      const QString& preservedScale)
{
    QStringList items{"BuildMap", "EMPRISE=" + extent,
                      "SHOWECHELLE=" + flag(showScale.value_or(false) && !neverShowScale()),
                      "OUTPUTSIZE=" + outputSize};
    if (!preservedScale.isEmpty())
        items << "PRESERVEECHELLE=" + preservedScale;
    items << "EXPORTMODEL=" + model.value_or(QStringLiteral("A4PDF")) + "@" + orientation
          << "SHOWLEGENDE=" + flag(showLegend) << "TITLE=" + title << "PARAMXML=" + getParamXML() << "FORMAT=1";

    return userActionCommand(action(items), QStringLiteral("exportpdf.xsl"));
}

QString FormatterFactory43::createExportInfoPdfCommand(const QString& sheetName, const QString& ids,
                                                       const QString& outputSize, int useXsl, bool onSearch,
                                                       const QString& firstValue, const QString& secondValue,
                                                       const QString& xsl)
{
    const QStringList items =
        officeInfoItems(sheetName, ids, outputSize, useXsl, onSearch, QStringLiteral("PDF"), firstValue, secondValue);

    // The presentation plugin edits "infopdf.xsl" and "OFFICE%3DPDF" in
    // this body: both must stay literally as written here.
    RequestFormatter f;
    f.pushObject(getUserPrefix());
    f.push("ACTION", action(items));
    f.push("PORT", getPort());
    f.push("LOCATION", getLocation());
    f.push("XSL", xsl.isEmpty() ? QStringLiteral("infopdf.xsl") : xsl);
    return f.serialize();
}

QString FormatterFactory43::createExportPDFMultiCommand(const QString& outputSize, const QList<ExportItem>& exports,
                                                        const QString& xsl, bool showLegend, bool showScale)
{
    QStringList items{"GetInfo", "OUTPUTSIZE=" + outputSize};
    for (const ExportItem& item : exports)
        items << "MULTIEXPORT=" + item.searchName + "@" + item.alphaJ + "@";
    items << "SHOWLEGENDE=" + flag(showLegend) << "SHOWECHELLE=" + flag(showScale) << "PARAMXML=" + getParamXML()
          << "OFFICE=PDF";

    return userActionCommand(action(items), xsl);
}

QString FormatterFactory43::createExportInfoRtfCommand(const QString& sheetName, const QString& ids,
                                                       const QString& outputSize, int useXsl, bool onSearch,
                                                       const QString& firstValue, const QString& secondValue)
{
    const QStringList items =
        officeInfoItems(sheetName, ids, outputSize, useXsl, onSearch, QStringLiteral("ODT"), firstValue, secondValue);

    RequestFormatter f;
    f.pushObject(getUserPrefix());
    f.push("ACTION", action(items));
    f.pushObject(getDefaultData());
    return f.serialize();
}

QString FormatterFactory43::createExportInfoWordCommand(const QString& sheetName, const QStringList& ids,
                                                        const QString& outputSize, const QString&, const QString&,
                                                        bool onSearch, const QString& firstValue,
                                                        const QString& secondValue)
{
    QStringList items{"GetInfo", "EMPRISE=ALL"};
    addSearchOrInfoParameters(items, sheetName, ids.join(QLatin1Char('@')), onSearch);
    items << "OUTPUTSIZE=" + outputSize;
    addFieldsParameters(items, firstValue, secondValue);
    items << "OFFICE=DOC" << "PARAMXML=" + getParamXML();

    return userActionCommand(action(items), QStringLiteral("infoword.xsl"));
}

QString FormatterFactory43::createExportImageBase64(const QString& base64, const QString& outputFormat)
{
    RequestFormatter f;
    f.pushObject(getUserPrefix());
    f.push("ACTION", action({"DecodeBase64", "BASE64STRING=" + base64, "OUTPUTFORMAT=" + outputFormat,
                             "LOCATION=" + getLocation()}));
    f.pushObject(getDefaultData());
    return f.serialize();
}

QString FormatterFactory43::createGetExportModelsCommand()
{
    RequestFormatter f;
    f.pushObject(getUserPrefix());
    f.push("ACTION", "GetExportModelList");
    f.pushObject(getDefaultData());
    return f.serialize();
}

QString FormatterFactory43::createExportPDFModelMapCommand(const QString& extent, const QString& outputSize,
                                                           const QString& model, const QString& preservedScale,
                                                           const Pairs& extras)
{
    QStringList items{"BuildMap", "EMPRISE=" + extent, "OUTPUTSIZE=" + outputSize, "EXPORTMODEL=" + model};
    if (!preservedScale.isEmpty())
        items << "PRESERVEECHELLE=" + preservedScale;
    items << "FORMAT=1" << "PARAMXML=" + getParamXML();

    RequestFormatter f;
    f.pushObject(getUserPrefix());
    f.pushObject(extras);
    f.push("ACTION", action(items));
    f.pushObject(getDefaultData());
    return f.serialize();
}
