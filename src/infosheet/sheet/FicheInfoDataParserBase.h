#pragma once

#include "infosheet/sheet/IFicheInfoDataParser.h"

#include <QList>
#include <QString>

#include <functional>

// The parser of the information-sheet answer ("GetInfo", "GetInfoAddRecordForm"
// and the cached copies): the form elements in document order, one element per
// joined table, the presentation layout, the sheet's flags and its multimedia
// key.
class FicheInfoDataParserBase : public IFicheInfoDataParser {
public:
    // "TABLEFROM" of the sheet's own fields.
    static inline const QString FROM_ORVIK_TABLE_NAME = QStringLiteral("_orvikinfo_");

    static inline const QString NO_OWNER_ERROR =
        QStringLiteral("Impossible de déterminer la vue dans laquelle vont être chargés les composants de la fiche info");
    static inline const QString NO_INFO_ERROR =
        QStringLiteral("Impossible de parser le retour de fiche d'information, noeud INFO non présent");
    static inline const QString BAD_PLUGIN_ERROR = QStringLiteral("Plugin mal configuré");
    static inline const QString UNKNOWN_TYPE_WARNING = QStringLiteral("Type de UIFicheInfo inconnu: ");
    static inline const QString JOIN_PARAMETERS_INFO = QStringLiteral("Ajout des paramètres de jointure");

    // May supply the element of a joined table: (element type, owner, table).
    using Hook = std::function<UIFicheInfoElementPtr(const QString& type, IFicheInfo* owner, const QString& table)>;

    FicheInfoDataParserBase() = default;

    using IFicheInfoDataParser::parseXML;
    // Arguments: the owner (IFicheInfo*) and the edit flag; gives a
    // FicheInfoDataBasePtr, or nothing.
    std::any parseXML(const pugi::xml_node& answer, const QVariantList& arguments = {}) override;
    FicheInfoDataBasePtr parseXML(const pugi::xml_node& answer, IFicheInfo* owner, bool isEdition = false) override;

    bool useProxy() const { return m_useProxy; }
    void setUseProxy(bool useProxy) override { m_useProxy = useProxy; }

    // The element type of one "VALEUR_INFO" of an answer, or a null text.
    static QString getFicheInfoType(const pugi::xml_node& valeurInfo, bool isBeingUpdated = false);

    // Process-wide; nothing in the system adds to it.
    static QList<Hook>& hooks();

private:
    void readMultimediaPath(FicheInfoDataBase& data, const pugi::xml_node& presentation, const pugi::xml_node& answer,
                            IFicheInfo* owner) const;
    // Joined tables that may take records but have none get an empty field.
    static void addEmptyJoinedTables(pugi::xml_node info, const QList<pugi::xml_node>& joins);
    UIFicheInfoElementPtr makeTable(FicheInfoDataBase& data, const QString& type, const QString& table,
                                    const pugi::xml_node& info, IFicheInfo* owner,
                                    const QList<pugi::xml_node>& joins, bool canAdd) const;
    void giveProxy(const UIFicheInfoElementPtr& element) const;

    bool m_useProxy = false;
};
