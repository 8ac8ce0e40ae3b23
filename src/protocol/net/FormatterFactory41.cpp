/*
 * Builds the request texts of protocol 4.1. Most methods list the items of an action, turn them
 * into one text with action(), and push it as the ACTION pair of a RequestFormatter beside the
 * user prefix, extra pairs, and either the default data or explicit PORT and RESPONSE_TYPE pairs;
 * serialize() then gives the returned text. The small add helpers append to the caller's list in
 * place, and userActionCommand() wraps commands that need just an action and a style sheet.
 * Nothing is sent from here, and commands that this version does not offer return a null string.
 */
#include "protocol/net/FormatterFactory41.h"

#include "protocol/log/CommandLogMask.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/util/NumberUtils.h"
#include "protocol/model/User.h"

// Protocol 4.1 sends "LOCATION" inside the ACTION text or as a pair of its
// own, and has no performance options.

void FormatterFactory41::notImplemented(const QString& method) const
{
    // Writes the error line and nothing more; the calling method still has to return its own null
    // string.
    DebugLogger::error(QStringLiteral("Méthode ") + method + QStringLiteral(" non implémentée en protocole 4.1"),
                       this, method);
}

// Designates records either through a search or through an information sheet. With name "Parcel"
// and ids "12@15", a search adds SELECT=Parcel and ALPHAJ=12@15@, while a sheet adds
// INFONAME=Parcel and IDENT=12@15.
QStringList& FormatterFactory41::addSearchOrInfoParameters(QStringList& items, const QString& name,
                                                           const QString& ids, bool onSearch) const
{
    if (onSearch) {
        // The closing "@" belongs to the search form and is added here, so ids must arrive without
        // it: "12@" would go out as "12@@".
        items << "SELECT=" + name << "ALPHAJ=" + ids + "@";
    } else {
        items << "INFONAME=" + name << "IDENT=" + ids;
    }
    return items;
}

// CHAMPS1 is added on every call, CHAMPS2 only when a second value exists. A caller that wants
// neither item must skip the call, as createCartoCommand() does.
QStringList& FormatterFactory41::addFieldsParameters(QStringList& items, const QString& first,
                                                     const QString& second) const
{
    // When this is false the keys are still sent, but with nothing after the equals sign.
    const bool send = useChampsValues();
    // A null first value becomes the word "null", whereas an empty one gives a bare "CHAMPS1=".
    // The two cases must stay distinct, so do not replace isNull() by isEmpty().
    items << "CHAMPS1=" + (send ? (first.isNull() ? QStringLiteral("null") : first) : QString());
    // The test looks at the value itself and not at send: with send false and second "a", the item
    // is "CHAMPS2=".
    if (!second.isEmpty())
        items << "CHAMPS2=" + (send ? second : QString());
    return items;
}

// Returns the caller's own list, which lets the list-building helpers add the location and return
// in one statement.
QStringList& FormatterFactory41::addLocationToAction(QStringList& items) const
{
    return items << "LOCATION=" + getLocation();
}

QStringList& FormatterFactory41::addOptPerfToAction(QStringList& items) const
{
    // There is nothing to add in this version, so the list passes through unchanged wherever this
    // is called.
    return items;
}

// Item list common to the PDF and RTF sheet exports, which differ here by the office word alone.
// The CHAMPS items follow the office items, and the location closes the list.
QStringList FormatterFactory41::officeInfoItems(const QString& sheetName, const QString& ids,
                                                const QString& outputSize, int useXsl, bool onSearch,
                                                const QString& office, const QString& firstValue,
                                                const QString& secondValue) const
{
    QStringList items{"GetInfo", "EMPRISE=ALL", "OUTPUTSIZE=" + outputSize};
    addSearchOrInfoParameters(items, sheetName, ids, onSearch);
    items << "USE_XSL=" + QString::number(useXsl) << "OFFICE=" + office;
    addFieldsParameters(items, firstValue, secondValue);
    items << "PARAMXML=" + getParamXML();
    // The reference designates the local list, but this method returns by value, so the list is
    // copied before it goes out of scope.
    return addLocationToAction(items);
}

// Item list of the XML information sheet. The update mark and the export field appear only when
// asked for; the field values, client parameters and location are present in every case.
QStringList FormatterFactory41::informationAlphaItems(const QString& sheetName, const QString& ids,
                                                      const QString& outputSize, bool update,
                                                      const QString& firstValue, const QString& secondValue,
                                                      const QString& exportField, bool onSearch) const
{
    QStringList items{"GetInfo", "EMPRISE=ALL", "OUTPUTSIZE=" + outputSize};
    addSearchOrInfoParameters(items, sheetName, ids, onSearch);
    // A sheet that is only read gets no MAJ item at all, rather than one with a negative value.
    if (update)
        items << "MAJ=yes";
    if (!exportField.isEmpty())
        items << "EXPORTFIELD=" + exportField;
    addOptPerfToAction(items);
    addFieldsParameters(items, firstValue, secondValue);
    items << "PARAMXML=" + getParamXML();
    return addLocationToAction(items);
}

// Wraps a finished action text, so callers must already have passed their items through action().
// The pairs go out in a fixed order: user prefix, ACTION, XSL, default data. Callers without a
// style sheet pass the word "null", which is ordinary text and not a null QString.
QString FormatterFactory41::userActionCommand(const QString& actionText, const QString& xsl) const
{
    RequestFormatter f;
    f.pushObject(getUserPrefix());
    f.push("ACTION", actionText);
    f.push("XSL", xsl);
    f.pushObject(getDefaultData());
    return f.serialize();
}

// Frame ----------------------------------------------------------------------

QString FormatterFactory41::createGetItCommmand()
{
    // The default data is the whole command: neither an ACTION pair nor a user prefix is added.
    RequestFormatter f;
    f.pushObject(getDefaultData());
    return f.serialize();
}

QString FormatterFactory41::createGetCapabilitiesCommand()
{
    // The request is named by the Request and SERVICE pairs of the WMS standard instead of an
    // ACTION pair, and no user prefix is added.
    RequestFormatter f;
    f.push("Request", "GetCapabilities");
    f.push("SERVICE", "WMS");
    f.pushObject(getDefaultData());
    return f.serialize();
}

// Login, services, map and legend -------------------------------------------

QString FormatterFactory41::createAuthCommand(const QString& login, const QString& password, bool rsa,
                                              const QString& rsaKeyId)
{
    RequestFormatter f;
    // The server location and key id matter to the RSA login alone; for the MD5 login rsaKeyId is
    // ignored.
    if (rsa) {
        f.push("SERVERLOC", getLocation());
        f.push("IDRSA", rsaKeyId);
    }
    f.pushObject(getDefaultData());
    f.push("ACTION", rsa ? "ConnectRSAXML" : "ConnectXML");
    f.push("username", login);
    // The MD5 login expects the clear password, because the digest is taken here; passing
    // User::password() would hash it twice. For RSA the text goes in as received, so any
    // encryption with the key has to be done by the caller beforehand.
    f.push("userpassword", rsa ? password : User::md5Hex(password));
    return f.serialize();
}

QString FormatterFactory41::createRSACommand()
{
    // No user prefix is pushed for this page request. The action is a single word, so the location
    // travels as a pair of its own.
    RequestFormatter f;
    f.pushObject(getDefaultData());
    f.push("ACTION", "GetConnectionPageRSA");
    f.push("LOCATION", getLocation());
    f.push("XSL", "formlogin.xsl");
    return f.serialize();
}

QString FormatterFactory41::createSSOAuthCommandWithGroups(const QString&, const QString&, const QString&)
{
    // Gives a null string without an error line, unlike the methods that call notImplemented(), so
    // the caller has to test the result.
    return QString();
}

// Joins name and id with "!": user "ann" with id "42" gives the USER value "ann!42". The id has to
// be registered with the log mask before the finished text leaves this method, since from then on
// a caller could log it.
QString FormatterFactory41::createSSOAuthCommand(const QString& userName, const QString& userId)
{
    // The single-sign-on id logs the user in: no log may show it.
    CommandLogMask::addSecret(userId);
    RequestFormatter f;
    f.pushObject(getDefaultData());
    f.push("ACTION", "VerifyUser");
    f.push("LOCATION", getLocation());
    f.push("USER", userName + "!" + userId);
    return f.serialize();
}

QString FormatterFactory41::createGetServices()
{
    // The default data precedes the user prefix here, and the location is a separate pair because
    // the action is a single word.
    RequestFormatter f;
    f.pushObject(getDefaultData());
    f.pushObject(getUserPrefix());
    f.push("ACTION", "GetServices");
    f.push("LOCATION", getLocation());
    return f.serialize();
}

QString FormatterFactory41::createReloadAuthenticationCommand()
{
    // Sends no user prefix and adds no location of its own; what accompanies the action is the
    // default data.
    RequestFormatter f;
    f.pushObject(getDefaultData());
    f.push("ACTION", "ReloadAuthentication");
    return f.serialize();
}

// Asks for a map of the given extent and size, with an optional record selection drawn from a
// search. Optional items are left out entirely when they do not apply, instead of being sent
// empty.
QString FormatterFactory41::createCartoCommand(const QString& extent, const QString& outputSize, const QString& xsl,
                                               bool miniMap, std::optional<bool> showScale,
                                               const QString& searchName, const QString& ids,
                                               const QString& fieldValues, bool showLegend, bool showCopyrights,
                                               const QString& activeLayer)
{
    // An unset showScale counts as true. A mini map gets no legend whatever the caller asks:
    // showLegend true with miniMap true still sends the flag for false.
    QStringList items{"BuildMap", "EMPRISE=" + extent, "OUTPUTSIZE=" + outputSize, "LOCATION=" + getLocation(),
                      "SHOWECHELLE=" + flag(showScale.value_or(true)),
                      "SHOWLEGENDE=" + flag(showLegend && !miniMap), "SHOWCOPYRIGHTS=" + flag(showCopyrights)};
    if (!activeLayer.isEmpty())
        items << "ACTIVE_LAYER_NAME=" + activeLayer;
    // A selection needs both the search and its records; with either one empty, neither item is
    // sent. The ids go out exactly as given, without the closing "@" that
    // addSearchOrInfoParameters() appends.
    if (!searchName.isEmpty() && !ids.isEmpty()) {
        items << "SELECT=" + searchName << "ALPHAJ=" + ids;
        // The test is needed because addFieldsParameters() adds CHAMPS1 even for an empty value.
        // Field values given without a selection are ignored.
        if (!fieldValues.isEmpty())
            addFieldsParameters(items, fieldValues);
    }
    if (miniMap)
        items << "MINIMAP=1";
    // Stays after the optional items, so the client parameters end the action.
    items << "PARAMXML=" + getParamXML();

    RequestFormatter f;
    f.pushObject(getDefaultData());
    f.pushObject(getUserPrefix());
    f.push("ACTION", action(items));
    f.push("FORMAT", "4");
    f.push("XSL", xsl);
    return f.serialize();
}

// Asks for the legend alone, for the given extent and size.
QString FormatterFactory41::createLegendCommand(const QString& extent, const QString& outputSize,
                                                bool ignoreGroupVisibility, const QString& xsl)
{
    RequestFormatter f;
    f.pushObject(getDefaultData());
    f.pushObject(getUserPrefix());
    f.push("ACTION",
           action({"GetLegend", "EMPRISE=" + extent, "OUTPUTSIZE=" + outputSize, "LOCATION=" + getLocation()}));
    // This setting is a pair beside ACTION, not an item inside it, although it is written with the
    // same flag() text.
    f.push("ignoreGroupVisibility", flag(ignoreGroupVisibility));
    f.push("XSL", xsl);
    return f.serialize();
}

// Applies one legend change and asks for the map again. noLegendBack is sent under the key
// clearMap, while SHOWLEGENDE is fixed at 1.
QString FormatterFactory41::createUpdateLegendCommand(const QString& extent, const QString& legendChange,
                                                      const QString& outputSize, bool noLegendBack)
{
    RequestFormatter f;
    f.pushObject(getUserPrefix());
    // legendChange enters the list unchanged, so the caller must supply a complete item, key
    // included.
    f.push("ACTION", action({"UpdateLegende", "EMPRISE=" + extent, "OUTPUTSIZE=" + outputSize, "SHOWLEGENDE=1",
                             "clearMap=" + flag(noLegendBack), legendChange, "LOCATION=" + getLocation()}));
    f.push("FORMAT", "4");
    f.push("XSL", "null");
    f.pushObject(getDefaultData());
    return f.serialize();
}

// Moves a legend node. The action holds just its name and the location; source, destination and
// position are separate pairs, and the position is passed on without a range check.
QString FormatterFactory41::createReOrderLegendCommand(const QString& sourceNode, const QString& destinationNode,
                                                       int position)
{
    RequestFormatter f;
    f.pushObject(getUserPrefix());
    f.push("ACTION", action({"OrderLegend", "LOCATION=" + getLocation()}));
    f.push("SRC_NODE", sourceNode);
    f.push("DEST_NODE", destinationNode);
    f.push("POSITION", position);
    f.pushObject(getDefaultData());
    return f.serialize();
}

// Sends the extent and size along with the request, and asks for no style sheet by passing the
// word "null".
QString FormatterFactory41::createClearMapCommand(const QString& extent, const QString& outputSize)
{
    QStringList items{"ClearMap", "EMPRISE=" + extent, "OUTPUTSIZE=" + outputSize};
    addLocationToAction(items);
    addOptPerfToAction(items);

    return userActionCommand(action(items), QStringLiteral("null"));
}

QString FormatterFactory41::createMenuCommand()
{
    return userActionCommand(action({"GetFonction", "LOCATION=" + getLocation()}), QStringLiteral("null"));
}

// The session to stop is named by the SESSION_ID pair, and no user prefix is pushed.
QString FormatterFactory41::createThreadKillCommand()
{
    RequestFormatter f;
    f.pushObject(getDefaultData());
    f.push("ACTION", "ThreadKill");
    f.push("SESSION_ID", sessionId());
    return f.serialize();
}

QString FormatterFactory41::createDisconnectCommand()
{
    // The action has no parameters, so the bare word is pushed directly without going through
    // action().
    RequestFormatter f;
    f.pushObject(getUserPrefix());
    f.push("ACTION", "Disconnect");
    f.pushObject(getDefaultData());
    return f.serialize();
}

// Search, analysis, editing tools, map clicks and extensions ----------------

QString FormatterFactory41::createRemoveAnalysisCommand(const QString& extent, const QString& outputSize,
                                                        const QString& analyses, const QString& xsl)
{
    // analyses becomes a single item as it stands, so several names must already be joined by the
    // caller.
    RequestFormatter f;
    f.pushObject(getDefaultData());
    f.pushObject(getUserPrefix());
    f.push("ACTION", action({"RemoveAnalyse", "ANALYSES=" + analyses, "EMPRISE=" + extent,
                             "OUTPUTSIZE=" + outputSize, "LOCATION=" + getLocation()}));
    f.push("XSL", xsl);
    return f.serialize();
}

// Selects the objects of a layer within an extent and asks for the map of that same extent. An
// unset showScale counts as true.
QString FormatterFactory41::createSelectCommand(const QString& extent, const QString& outputSize,
                                                const QString& selectionLayer, const QString& xsl,
                                                std::optional<bool> showScale)
{
    RequestFormatter f;
    f.pushObject(getDefaultData());
    f.pushObject(getUserPrefix());
    // One extent serves twice, as the map view and as the selection area. SELECTION_LAYER is sent
    // even when its value is empty, whereas createObjectSelectCotationCommand() leaves it out.
    f.push("ACTION", action({"Select", "EMPRISE=" + extent, "SELECTION_EXTENT=" + extent,
                             "OUTPUTSIZE=" + outputSize, "LOCATION=" + getLocation(),
                             "SHOWECHELLE=" + flag(showScale.value_or(true)),
                             "SELECTION_LAYER=" + selectionLayer}));
    f.push("XSL", xsl);
    return f.serialize();
}

// Carries an action that the caller has fully written: actionText is not passed through action(),
// and no location is added inside it.
QString FormatterFactory41::createGenericCommand(const QString& actionText, const Pairs& extras)
{
    RequestFormatter f;
    f.pushObject(getUserPrefix());
    f.push("ACTION", actionText);
    f.pushObject(extras);
    // Location, port and response type are pushed one by one, after the extras, and the default
    // data is not used.
    f.push("LOCATION", getLocation());
    f.push("PORT", getPort());
    f.push("RESPONSE_TYPE", "xml");
    return f.serialize();
}

// Runs or opens a search. The options are items of the action, while extras are sent as separate
// pairs after it.
QString FormatterFactory41::createSearchCommand(const QString& searchName, const QString& switchName,
                                                bool interactive, bool allFilters, bool allFilled,
                                                const QString& filterToLoad, const Pairs& extras)
{
    QStringList items{"Recherche",
                      "NAME=" + searchName,
                      "LOCATION=" + getLocation(),
                      "INTERACTIVE=" + flag(interactive),
                      "ALLFILTERS=" + flag(allFilters),
                      "ALLFILLED=" + flag(allFilled)};
    // Here the parameter is the key and not the value: switchName "Detail" adds the item
    // "Detail=1".
    if (!switchName.isEmpty())
        items << switchName + "=1";
    // Without a filter to load the item is absent, so an empty name is never sent.
    if (!filterToLoad.isEmpty())
        items << "FILTERTOLOAD=" + filterToLoad;

    RequestFormatter f;
    f.pushObject(getUserPrefix());
    f.push("ACTION", action(items));
    f.pushObject(extras);
    f.pushObject(getDefaultData());
    return f.serialize();
}

// Differs from any other use of filterCommand() only by the action word.
QString FormatterFactory41::createSuggestCommand(const QString& filterName, const QString& searchName, int type,
                                                 const Pairs& extras)
{
    return filterCommand(QStringLiteral("SuggestContent"), filterName, searchName, type, extras);
}

// Common form of the commands about one filter of a search. word becomes the first item and so
// names the action; the type is written as a decimal number, and extras follow the action as
// pairs.
QString FormatterFactory41::filterCommand(const QString& word, const QString& filterName, const QString& searchName,
                                          int type, const Pairs& extras)
{
    QStringList items{word, "TYPE=" + QString::number(type), "NAME=" + searchName, "FILTERNAME=" + filterName};
    addLocationToAction(items);

    RequestFormatter f;
    f.pushObject(getUserPrefix());
    f.push("ACTION", action(items));
    f.pushObject(extras);
    f.push("XSL", "null");
    f.pushObject(getDefaultData());
    return f.serialize();
}

// Gives a null string and writes no error line; all arguments are ignored.
QString FormatterFactory41::createGetFilterContentCommand(const QString&, const QString&, int, const Pairs&)
{
    return QString();
}

// Builds an analysis and its map. FORMAT is an item inside the action here, whereas
// createCartoCommand() sends it as a pair of its own.
QString FormatterFactory41::createAnalysisCommand(const QString& name, int type, const QString& extent,
                                                  const QString& outputSize, bool interactive, bool clear,
                                                  const QString& xsl, std::optional<bool> showScale,
                                                  const Pairs& extras, const std::optional<QStringList>& legend)
{
    QStringList items{"BuildAnalyse",
                      "NAME=" + name,
                      "CLEARANALYSE=" + flag(clear),
                      "LOCATION=" + getLocation(),
                      "INTERACTIVE=" + flag(interactive),
                      "EMPRISE=" + extent,
                      "OUTPUTSIZE=" + outputSize,
                      "SHOWECHELLE=" + flag(showScale.value_or(true)),
                      "TYPE=" + QString::number(type),
                      "FORMAT=4"};
    // An unset legend adds nothing, but a legend that is set and empty still sends "LEGEND=".
    // Entries "a" and "b" give LEGEND=a@b, so an entry containing "@" could not be told from two.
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

// The result size and the interactive flag vary; the EXPORT_EXCEL item is fixed and sent with each
// statistic.
QString FormatterFactory41::createStatisticCommand(const QString& name, const QString& outputSize, bool interactive,
                                                   const QString& xsl, const Pairs& extras)
{
    RequestFormatter f;
    f.pushObject(getUserPrefix());
    f.push("ACTION", action({"BuildStatistique", "NAME=" + name, "OUTPUTSIZE=" + outputSize,
                             "LOCATION=" + getLocation(), "INTERACTIVE=" + flag(interactive), "EXPORT_EXCEL=1"}));
    f.pushObject(extras);
    f.push("XSL", xsl);
    f.pushObject(getDefaultData());
    return f.serialize();
}

// Has no size parameter, unlike createStatisticCommand(): the output size is written into the
// action as a constant.
QString FormatterFactory41::createTableCommand(const QString& name, bool interactive, const QString& xsl,
                                               const Pairs& extras)
{
    RequestFormatter f;
    f.pushObject(getUserPrefix());
    f.push("ACTION", action({"BuildTableauBord", "NAME=" + name, "OUTPUTSIZE=600@400", "LOCATION=" + getLocation(),
                             "INTERACTIVE=" + flag(interactive)}));
    f.pushObject(extras);
    f.push("XSL", xsl);
    f.pushObject(getDefaultData());
    return f.serialize();
}

// The unnamed flag and the unnamed extras are accepted but ignored, so pairs passed here do not
// reach the command.
QString FormatterFactory41::createEditLayer(const QString& layerName, const QString& extent,
                                            const QString& outputSize, bool snap, bool, const QString& filterToLoad,
                                            const Pairs&)
{
    // Some items are bare words without "=": their presence alone carries the meaning, and there
    // is no value to switch them off.
    QStringList items{"EditLayer",     "NAME=" + layerName, "EMPRISE=" + extent, "OUTPUTSIZE=" + outputSize,
                      "LOCATION=" + getLocation(), "LAYER_EDITION", "LAYER_EDITION_XML"};
    if (snap)
        items << "LAYER_SNAP_XML";
    if (!filterToLoad.isEmpty())
        items << "FILTERTOLOAD=" + filterToLoad;
    // Added after the optional items so that it ends the action whether or not they are present.
    items << "RETURN_LAYER_XML";

    RequestFormatter f;
    f.pushObject(getUserPrefix());
    f.push("ACTION", action(items));
    f.pushObject(getDefaultData());
    return f.serialize();
}

// Sends the three kinds of change in one action. A kind without changes is still sent with an
// empty value, for example "DELETED=", so each key is present in every command.
QString FormatterFactory41::createEditionToolCommand(const QString& layerName, const QString& added,
                                                     const QString& edited, const QString& deleted,
                                                     const QString& extent)
{
    RequestFormatter f;
    f.pushObject(getUserPrefix());
    f.push("ACTION", action({"EditionTool", "LAYER=" + layerName, "ADDED=" + added, "EDITED=" + edited,
                             "DELETED=" + deleted, "SELECTION", "EMPRISE=" + extent, "LOCATION=" + getLocation()}));
    f.pushObject(getDefaultData());
    return f.serialize();
}

QString FormatterFactory41::createGeoCodeCommand()
{
    RequestFormatter f;
    f.pushObject(getUserPrefix());
    // createGeoUpdateCommand() uses the same action word; the GetNewShapesBack item is what sets
    // this request apart.
    f.push("ACTION", action({"Geocode", "GetNewShapesBack", "LOCATION=" + getLocation()}));
    f.pushObject(getDefaultData());
    return f.serialize();
}

// Reports a click on the map. The position item joins x, y and tolerance with "@", in that order,
// all written through NumberUtils::toText().
QString FormatterFactory41::createObjectClickCommand(const QPointF& point, double tolerance, const QString& layer,
                                                     bool useSelection, const QString& xsl)
{
    QStringList items{"ClickMap", "POSITION=" + NumberUtils::toText(point.x()) + "@" + NumberUtils::toText(point.y())
                                      + "@" + NumberUtils::toText(tolerance)};
    // The layer follows a fixed prefix: layer "Roads" gives OBJETCLICK=-1@Roads. Without a layer
    // the whole item is left out, prefix included.
    if (!layer.isEmpty())
        items << "OBJETCLICK=-1@" + layer;
    if (useSelection)
        items << "USE_SELECTION=1";
    // Comes after the optional items, so the location is the last item in each case.
    items << "LOCATION=" + getLocation();

    RequestFormatter f;
    f.pushObject(getUserPrefix());
    f.push("ACTION", action(items));
    f.push("XSL", xsl);
    f.push("FORMAT", "0");
    // Port and response type are named explicitly because this command does not push the default
    // data.
    f.push("PORT", getPort());
    f.push("RESPONSE_TYPE", "xml");
    return f.serialize();
}

// Selects around a point for dimensioning. The extent item holds four numbers: x and y each
// reduced by the tolerance, then the tolerance twice. Point (100, 50) with tolerance 4 gives 96,
// 46, 4 and 4.
QString FormatterFactory41::createObjectSelectCotationCommand(const QPointF& point, double tolerance,
                                                              const QString& selectionLayer)
{
    QStringList items{"Select", "SELECTION_EXTENT=" + NumberUtils::toText(point.x() - tolerance) + "@"
                                    + NumberUtils::toText(point.y() - tolerance) + "@"
                                    + NumberUtils::toText(tolerance) + "@" + NumberUtils::toText(tolerance)};
    // An empty layer drops the item, so no layer is named in the request.
    if (!selectionLayer.isEmpty())
        items << "SELECTION_LAYER=" + selectionLayer;
    items << "LOCATION=" + getLocation();

    RequestFormatter f;
    f.pushObject(getUserPrefix());
    f.push("ACTION", action(items));
    f.push("XSL", "null");
    f.push("FORMAT", "0");
    f.push("PORT", getPort());
    f.push("RESPONSE_TYPE", "xml");
    return f.serialize();
}

// Asks for the dimensions with two scaling coefficients.
QString FormatterFactory41::createCotationCommand(double perimeterCoefficient, double areaCoefficient,
                                                  const QString& outputSize)
{
    RequestFormatter f;
    f.pushObject(getUserPrefix());
    f.push("ACTION", action({"Cotation", "COTATION=1", "OUTPUTSIZE=" + outputSize, "LOCATION=" + getLocation()}));
    // The coefficients are pairs beside the action, written with the same number conversion as the
    // click positions.
    f.push("coefPerimetre", NumberUtils::toText(perimeterCoefficient));
    f.push("coefSurface", NumberUtils::toText(areaCoefficient));
    f.push("XSL", "null");
    f.push("FORMAT", "4");
    f.push("PORT", getPort());
    f.push("RESPONSE_TYPE", "xml");
    return f.serialize();
}

// Calls a server extension by name. The action holds the name and location, so the parameters
// meant for the extension itself have to come in extras.
QString FormatterFactory41::createPluginCommand(const QString& name, const Pairs& extras)
{
    QStringList items{"Plugin", "NAME=" + name};
    addLocationToAction(items);

    RequestFormatter f;
    f.pushObject(getUserPrefix());
    f.push("ACTION", action(items));
    f.pushObject(extras);
    f.pushObject(getDefaultData());
    return f.serialize();
}

QString FormatterFactory41::createFieldInfoCommand(const QString& searchName)
{
    RequestFormatter f;
    f.pushObject(getUserPrefix());
    // The action names the search alone; unlike most commands here, it has no LOCATION item.
    f.push("ACTION", action({"GetFieldInfo", "SELECT=" + searchName}));
    f.pushObject(getDefaultData());
    return f.serialize();
}

// Information sheets and geocoding ------------------------------------------

QString FormatterFactory41::createInformationAlphaCommand(const QString& sheetName, const QString& ids,
                                                          const QString& outputSize, bool update,
                                                          const QString& firstValue, const QString& secondValue,
                                                          const QString& exportField, bool onSearch,
                                                          const QString& xsl)
{
    // The items come from the shared helper with the arguments in its own order, where onSearch is
    // last. Several neighbouring parameters are texts, so a swapped pair would still compile.
    const QStringList items =
        informationAlphaItems(sheetName, ids, outputSize, update, firstValue, secondValue, exportField, onSearch);

    RequestFormatter f;
    f.pushObject(getUserPrefix());
    // FORMAT precedes ACTION in this command, and PORT with RESPONSE_TYPE replaces the default
    // data.
    f.push("FORMAT", "1");
    f.push("ACTION", action(items));
    f.push("XSL", xsl);
    f.push("PORT", getPort());
    f.push("RESPONSE_TYPE", "xml");
    return f.serialize();
}

// Asks the ExtendedInfo extension how far a running request has got. The extension's own
// parameters are pairs, and the action merely names it.
QString FormatterFactory41::createGetProgressCommand(const QString& clientId)
{
    RequestFormatter f;
    // A fixed anonymous user, in the same name!id form as in createSSOAuthCommand(), stands in
    // place of the user prefix.
    f.push("USER", "Anonymous!-1");
    f.push("ACTION", action({"Plugin", "NAME=ExtendedInfo.ExtendedInfo"}));
    f.push("actionPlugin", "getProgress");
    // An empty client id falls back to the session id, so a caller without an id of its own can
    // still ask.
    f.push("progressClientID", clientId.isEmpty() ? sessionId() : clientId);
    f.push("PORT", getPort());
    return f.serialize();
}

// Requests the sheet through the fixed info.xsl. It has no update or export field option and,
// unlike createInformationAlphaCommand(), does not push a RESPONSE_TYPE pair.
QString FormatterFactory41::createInformationAlphaHTMLCommand(const QString& sheetName, const QString& ids,
                                                              const QString& outputSize, bool onSearch,
                                                              const QString& firstValue, const QString& secondValue)
{
    QStringList items{"GetInfo", "EMPRISE=ALL", "OUTPUTSIZE=" + outputSize};
    addSearchOrInfoParameters(items, sheetName, ids, onSearch);
    // Added on every call, so a null first value can appear here as the word "null".
    addFieldsParameters(items, firstValue, secondValue);
    items << "PARAMXML=" + getParamXML();
    addLocationToAction(items);
    addOptPerfToAction(items);

    RequestFormatter f;
    f.pushObject(getUserPrefix());
    f.push("ACTION", action(items));
    f.push("XSL", "info.xsl");
    f.push("PORT", getPort());
    return f.serialize();
}

// Adds a record to a sheet. The sheet name and state are items of the action, and the extras are
// sent after it as pairs.
QString FormatterFactory41::createInfoSheetAddCommand(const QString& sheetName, const QString& state,
                                                      const Pairs& extras)
{
    RequestFormatter f;
    f.pushObject(getUserPrefix());
    // ADDRECORDINFO takes the literal word "true", not the text that flag() produces.
    f.push("ACTION", action({"AddRecordAlpha", "INFONAME=" + sheetName, "GIVE_STATE=" + state,
                             "ADDRECORDINFO=true", "LOCATION=" + getLocation()}));
    f.pushObject(extras);
    f.pushObject(getDefaultData());
    return f.serialize();
}

// Asks for a sheet by identifier with neither field values nor client parameters, so getParamXML()
// is not consulted. The identifier is sent under IDENT, the sheet form and not the search form.
QString FormatterFactory41::createInformationAlphaEmptyCommand(const QString& sheetName, const QString& ident,
                                                               const QString& outputSize)
{
    RequestFormatter f;
    f.pushObject(getUserPrefix());
    f.push("FORMAT", "1");
    f.push("ACTION", action({"GetInfo", "EMPRISE=ALL", "OUTPUTSIZE=" + outputSize, "INFONAME=" + sheetName,
                             "IDENT=" + ident, "LOCATION=" + getLocation()}));
    f.push("XSL", "null");
    f.push("PORT", getPort());
    f.push("RESPONSE_TYPE", "xml");
    return f.serialize();
}

// Asks for the entry form of a joined sheet, with the join value already supplied. The last
// parameter is ignored.
QString FormatterFactory41::createInformationAlphaJoinEmptyCommand(const QString& joinField,
                                                                   const QString& joinedSheet,
                                                                   const QString& joinValue, const QString&)
{
    RequestFormatter f;
    f.pushObject(getUserPrefix());
    f.push("FORMAT", "1");
    f.push("ACTION", action({"GetInfoAddRecordForm", "EMPRISE=ALL", "INFONAME=" + joinedSheet,
                             "JOINFIELD=" + joinField, "LOCATION=" + getLocation()}));
    // The field name is used twice, as the value of JOINFIELD and as the key of this pair. Field
    // "CITY" with value "7" puts JOINFIELD=CITY in the action and sends a CITY pair holding 7.
    f.push(joinField, joinValue);
    f.push("XSL", "null");
    f.push("PORT", getPort());
    f.push("RESPONSE_TYPE", "xml");
    return f.serialize();
}

// Saves changes to an existing record. The sheet name and state are separate pairs here, whereas
// createInfoSheetAddCommand() places them inside the action.
QString FormatterFactory41::createInfoSheetUpdateCommand(const QString& sheetName, const QString& idField,
                                                         const QString& state, const Pairs& extras)
{
    RequestFormatter f;
    f.pushObject(getUserPrefix());
    f.push("ACTION", "Update");
    f.push("IDFIELD", idField);
    f.push("INFONAME", sheetName);
    f.push("GIVE_STATE", state);
    // Extras follow the fixed pairs and precede the default data; a key that repeats one of them
    // is not filtered out here.
    f.pushObject(extras);
    f.pushObject(getDefaultData());
    return f.serialize();
}

// Asks for the data attached to a shape. updateFlag is text and goes out unchanged, so the caller
// chooses its wording; flag() is not applied.
QString FormatterFactory41::createInformationGeoCommand(int shapeId, const QString& editName,
                                                        const QString& updateFlag)
{
    return userActionCommand(action({"GetInfo", "IDGEO=" + QString::number(shapeId), "COUCHE=" + editName,
                                     "UPDATE_INFO=" + updateFlag, "LOCATION=" + getLocation()}),
                             QStringLiteral("null"));
}

// Writes the data of a shape. The keys COUCHE_NAME and UPDATEINFO differ from the COUCHE and
// UPDATE_INFO items of createInformationGeoCommand(), so the two methods cannot share them.
QString FormatterFactory41::createGeoUpdateCommand(int shapeId, const QString& editName, const QString& updateFlag,
                                                   const Pairs& extras)
{
    RequestFormatter f;
    f.pushObject(getUserPrefix());
    f.push("ACTION", action({"Geocode", "LOCATION=" + getLocation()}));
    f.pushObject(extras);
    // The shape and layer are pushed after the extras, as pairs outside the action.
    f.push("IDGEO", shapeId);
    f.push("COUCHE_NAME", editName);
    f.push("UPDATEINFO", updateFlag);
    f.push("XSL", "null");
    f.pushObject(getDefaultData());
    return f.serialize();
}

// Logs an error and returns a null string, whatever the arguments.
QString FormatterFactory41::createInformationFilterFieldContent(const QString&, const QString&, const QString&)
{
    notImplemented(QStringLiteral("createInformationFilterFieldContent"));
    return QString();
}

// Selection, draw layers, administration and exports ------------------------

QString FormatterFactory41::createAuthentificationMemberManage(const QString& actionName, const QString& memberId,
                                                               const QString& distinguishedName,
                                                               const Pairs& extras)
{
    RequestFormatter f;
    f.pushObject(getUserPrefix());
    f.push("ACTION", action({"ManageAuthenticationMember", "LOCATION=" + getLocation()}));
    // The key is actionManage in this command but manageAction in the draw layer and token
    // commands; they are not interchangeable.
    f.push("actionManage", actionName);
    // An empty id or distinguished name drops its pair, so a member can be designated by either,
    // by both, or by neither.
    if (!memberId.isEmpty())
        f.push("id", memberId);
    if (!distinguishedName.isEmpty())
        f.push("dn", distinguishedName);
    f.pushObject(extras);
    f.pushObject(getDefaultData());
    return f.serialize();
}

// Drops the current selection and sends the extent and size of the map with the request. The
// legend item is fixed at 0.
QString FormatterFactory41::createClearSelectionCommand(const QString& extent, const QString& outputSize)
{
    return userActionCommand(action({"ClearSelection", "EMPRISE=" + extent, "OUTPUTSIZE=" + outputSize, "SHOWLEGENDE=0",
                                     "LOCATION=" + getLocation()}), QStringLiteral("null"));
}

// Selects with drawn shapes, passed as one text that the caller has already encoded.
QString FormatterFactory41::createSelectToolCommand(const QString& shapes, const QString& extent,
                                                    const QString& outputSize, const QString& activeLayer,
                                                    bool selection, bool clearSelection)
{
    QStringList items{"SelectTool", "SHAPES=" + shapes, "NOSELECTION"};
    if (!activeLayer.isEmpty())
        items << "ACTIVE_LAYER_NAME=" + activeLayer;
    // These two options are sent as 1 when true and left out when false; a 0 is never sent for
    // them.
    if (selection)
        items << "SELECTION=1";
    if (clearSelection)
        items << "CLEAR_SELECTION=1";
    items << "EMPRISE=" + extent << "OUTPUTSIZE=" + outputSize << "SHOWLEGENDE=0" << "LOCATION=" + getLocation();

    return userActionCommand(action(items), QStringLiteral("null"));
}

// Manages the draw layers; actionName says what to do, and the other values are sent only when
// they are not empty.
QString FormatterFactory41::createManageDrawLayersCommand(const QString& actionName, const QString& layerName,
                                                          const QString& id, const QString& shared)
{
    RequestFormatter f;
    f.pushObject(getUserPrefix());
    f.push("ACTION", action({"ManageLayerSelection", "LOCATION=" + getLocation()}));
    f.push("manageAction", actionName);
    if (!layerName.isEmpty())
        f.push("layerName", layerName);
    if (!id.isEmpty())
        f.push("id", id);
    // shared is text and not a flag, which allows three cases: left out, or sent with either of
    // two values chosen by the caller.
    if (!shared.isEmpty())
        f.push("shared", shared);
    f.pushObject(getDefaultData());
    return f.serialize();
}

// The request is the same for each operation on the token; just the manageAction value changes.
QString FormatterFactory41::createManageAdminTokenCommand(const QString& actionName)
{
    RequestFormatter f;
    f.pushObject(getUserPrefix());
    f.push("ACTION", action({"ManageAdminToken", "LOCATION=" + getLocation()}));
    f.push("manageAction", actionName);
    f.push("XSL", "null");
    f.pushObject(getDefaultData());
    return f.serialize();
}

// Prints the map to PDF. The style sheet is fixed, and the model, orientation and title are items
// of the action.
QString FormatterFactory41::createExportPDFMapCommand(const QString& extent, const QString& outputSize,
                                                      const std::optional<QString>& model,
                                                      const QString& orientation, const QString& title,
                                                      bool showLegend, std::optional<bool> showScale,
                                                      const QString& preservedScale)
{
    // The scale is drawn when the caller wants it, or does not say, and neverShowScale() is false.
    // With showScale unset and neverShowScale() true, the flag is that of false.
    QStringList items{"BuildMap", "EMPRISE=" + extent,
                      "SHOWECHELLE=" + flag(showScale.value_or(true) && !neverShowScale()),
                      "OUTPUTSIZE=" + outputSize};
    // Sent only when a scale has to be kept; otherwise the item is absent.
    if (!preservedScale.isEmpty())
        items << "PRESERVEECHELLE=" + preservedScale;
    // A4 replaces an unset model only. A model that is set but empty is sent as "MODELNAME=", so
    // callers wanting the default must pass std::nullopt.
    items << "MODELNAME=" + model.value_or(QStringLiteral("A4")) << "PAPERORIENTATION=" + orientation
          << "SHOWLEGENDE=" + flag(showLegend) << "TITLE=" + title << "PARAMXML=" + getParamXML()
          << "LOCATION=" + getLocation();

    RequestFormatter f;
    f.pushObject(getUserPrefix());
    f.push("XSL", "exportpdf.xsl");
    f.push("FORMAT", "1");
    f.push("ACTION", action(items));
    f.push("PORT", getPort());
    f.push("RESPONSE_TYPE", "xml");
    return f.serialize();
}

// Exports one or several sheets to PDF, using the item list shared with the RTF export.
QString FormatterFactory41::createExportInfoPdfCommand(const QString& sheetName, const QString& ids,
                                                       const QString& outputSize, int useXsl, bool onSearch,
                                                       const QString& firstValue, const QString& secondValue,
                                                       const QString& xsl)
{
    const QStringList items =
        officeInfoItems(sheetName, ids, outputSize, useXsl, onSearch, QStringLiteral("PDF"), firstValue, secondValue);

    QString sheetXsl = xsl;
    // A style sheet given by the caller wins. Otherwise any "@" in ids selects the multiple form:
    // "12" uses infopdf.xsl and "12@15" uses infopdfmulti.xsl. A trailing separator, as in "12@",
    // would also select the multiple form.
    if (sheetXsl.isEmpty())
        sheetXsl = ids.contains(QLatin1Char('@')) ? QStringLiteral("infopdfmulti.xsl") : QStringLiteral("infopdf.xsl");

    RequestFormatter f;
    f.pushObject(getUserPrefix());
    f.push("XSL", sheetXsl);
    f.push("FORMAT", "1");
    f.push("ACTION", action(items));
    f.push("PORT", getPort());
    f.push("RESPONSE_TYPE", "xml");
    return f.serialize();
}

// Exports the records of several searches into one PDF. showScale is a plain bool here, so there
// is no unset case to resolve.
QString FormatterFactory41::createExportPDFMultiCommand(const QString& outputSize, const QList<ExportItem>& exports,
                                                        const QString& xsl, bool showLegend, bool showScale)
{
    QStringList items{"GetInfo", "OUTPUTSIZE=" + outputSize};
    // Adds one item per export under the same key, in list order. Search "S" with records "1@2"
    // gives MULTIEXPORT=S@1@2@; the closing "@" is added here. An empty list adds no such item,
    // and the command is still built.
    for (const ExportItem& item : exports)
        items << "MULTIEXPORT=" + item.searchName + "@" + item.alphaJ + "@";
    items << "SHOWLEGENDE=" + flag(showLegend) << "SHOWECHELLE=" + flag(showScale) << "PARAMXML=" + getParamXML()
          << "LOCATION=" + getLocation();

    RequestFormatter f;
    f.pushObject(getUserPrefix());
    f.push("XSL", xsl);
    f.push("FORMAT", "1");
    f.push("ACTION", action(items));
    f.push("PORT", getPort());
    f.push("RESPONSE_TYPE", "xml");
    return f.serialize();
}

// Same items as the PDF export with another office word, but one fixed style sheet serves both
// single and multiple records.
QString FormatterFactory41::createExportInfoRtfCommand(const QString& sheetName, const QString& ids,
                                                       const QString& outputSize, int useXsl, bool onSearch,
                                                       const QString& firstValue, const QString& secondValue)
{
    const QStringList items =
        officeInfoItems(sheetName, ids, outputSize, useXsl, onSearch, QStringLiteral("RTF"), firstValue, secondValue);

    RequestFormatter f;
    f.pushObject(getUserPrefix());
    f.push("XSL", "infortf.xsl");
    f.push("FORMAT", "1");
    f.push("ACTION", action(items));
    f.push("PORT", getPort());
    f.push("RESPONSE_TYPE", "xml");
    return f.serialize();
}

// Exports the records of a search to Excel. The ids come as a list, and the office value comes
// from excelOffice() instead of being fixed.
QString FormatterFactory41::createExportInfoExcelCommand(const QString& searchName, const QStringList& ids,
                                                         const QString& exportField, bool officeBuilder,
                                                         bool useSelection, const QString& firstValue,
                                                         const QString& secondValue)
{
    // Ids "12" and "15" give ALPHAJ=12@15@. An empty list still sends the item, reduced to
    // "ALPHAJ=@".
    QStringList items{"GetInfo", "EMPRISE=ALL", "OFFICE=" + excelOffice(), "OFFICEBUILDER=" + flag(officeBuilder),
                      "SELECT=" + searchName, "ALPHAJ=" + ids.join(QLatin1Char('@')) + "@"};
    if (!exportField.isEmpty())
        items << "EXPORTFIELD=" + exportField;
    if (useSelection)
        items << "USE_SELECTION=1";
    // The field values are added even when both are empty, in which case CHAMPS1 goes out alone.
    addFieldsParameters(items, firstValue, secondValue);
    items << "PARAMXML=" + getParamXML();
    addLocationToAction(items);

    return userActionCommand(action(items), QStringLiteral("infoexcel.xsl"));
}

// Exports sheets to Word, with an optional document model and logo.
QString FormatterFactory41::createExportInfoWordCommand(const QString& sheetName, const QStringList& ids,
                                                        const QString& outputSize, const QString& documentModel,
                                                        const QString& logo, bool onSearch,
                                                        const QString& firstValue, const QString& secondValue)
{
    QStringList items{"GetInfo", "EMPRISE=ALL"};
    // The ids are joined without a closing "@" because the helper adds it for a search and must
    // not for a sheet. Appending it here would double it in the first case.
    addSearchOrInfoParameters(items, sheetName, ids.join(QLatin1Char('@')), onSearch);
    items << "OUTPUTSIZE=" + outputSize;
    // An empty model or logo leaves its item out, so no empty name is sent.
    if (!documentModel.isEmpty())
        items << "DOTMODEL=" + documentModel;
    if (!logo.isEmpty())
        items << "LOGO=" + logo;
    addFieldsParameters(items, firstValue, secondValue);
    items << "OFFICE=1" << "PARAMXML=" + getParamXML() << "LOCATION=" + getLocation();

    return userActionCommand(action(items), QStringLiteral("infoword.xsl"));
}

// Excel export with a style sheet chosen by the caller. Here ids is one text already joined with
// "@", not a list as in createExportInfoExcelCommand(), and it must not end with "@" because the
// closing one is added here.
QString FormatterFactory41::createExportInfoExcelParsedCommand(const QString& searchName, const QString& ids,
                                                               const QString& outputSize, const QString& xsl)
{
    QStringList items{"GetInfo",
                      "EMPRISE=ALL",
                      "SELECT=" + searchName,
                      "ALPHAJ=" + ids + "@",
                      "OUTPUTSIZE=" + outputSize,
                      "OFFICE=" + excelOffice(),
                      "USE_XSL=1",
                      "PARAMXML=" + getParamXML()};
    addLocationToAction(items);

    return userActionCommand(action(items), xsl);
}

// Both arguments are ignored; the call leaves an error line and gives a null string.
QString FormatterFactory41::createExportImageBase64(const QString&, const QString&)
{
    notImplemented(QStringLiteral("createExportImageBase64"));
    return QString();
}

QString FormatterFactory41::createGetExportModelsCommand()
{
    // Logged on each call, so a caller that polls for the models would repeat the line.
    notImplemented(QStringLiteral("createGetExportModels"));
    return QString();
}

// The map can be printed in this version with createExportPDFMapCommand(), whose model parameter
// names a model inside the action. This variant ignores its arguments, extras included, and gives
// a null string after the error line.
QString FormatterFactory41::createExportPDFModelMapCommand(const QString&, const QString&, const QString&,
                                                           const QString&, const Pairs&)
{
    notImplemented(QStringLiteral("createExportPDFModelMapCommand"));
    return QString();
}
