/*
 * Carries the result of parsing one sheet answer as plain values. The parser fills the record
 * through its setters and then passes it on as a shared pointer, and readers go through the const
 * getters it overrides. Elements and layout are shared objects, so a change made to one of them is
 * seen by each holder of the record.
 */
#pragma once

#include "infosheet/sheet/FicheInfoDataCarte.h"
#include "infosheet/sheet/IFicheInfoData.h"

// The parsed sheet record; texts start empty, flags false, objects none.
class FicheInfoDataBase : public IFicheInfoData {
public:
    FicheInfoDataBase() = default;

    // The reference stays valid only while the record lives, and a later setParamXML changes what
    // it shows.
    const XmlAnswer& paramXML() const override { return m_paramXML; }
    void setParamXML(const XmlAnswer& xml) { m_paramXML = xml; }
    QString logoUrl() const override { return m_logoUrl; }
    void setLogoUrl(const QString& url) { m_logoUrl = url; }
    QString copyright() const override { return m_copyright; }
    void setCopyright(const QString& copyright) { m_copyright = copyright; }
    QString port() const override { return m_port; }
    void setPort(const QString& port) { m_port = port; }
    // Null until setCarte has been given a picture, so test it before use.
    std::shared_ptr<FicheInfoDataCarte> carte() const override { return m_carte; }
    void setCarte(const std::shared_ptr<FicheInfoDataCarte>& carte) { m_carte = carte; }
    bool canUdpate() const override { return m_canUdpate; }
    void setCanUdpate(bool canUpdate) { m_canUdpate = canUpdate; }
    bool canDelete() const override { return m_canDelete; }
    void setCanDelete(bool canDelete) { m_canDelete = canDelete; }
    QString infoTitle() const override { return m_infoTitle; }
    void setInfoTitle(const QString& title) { m_infoTitle = title; }
    QString infoName() const override { return m_infoName; }
    void setInfoName(const QString& name) { m_infoName = name; }
    QString ident() const override { return m_ident; }
    void setIdent(const QString& ident) { m_ident = ident; }
    QString multimediaPath() const override { return m_multimediaPath; }
    void setMultimediaPath(const QString& path) { m_multimediaPath = path; }
    // The list is a copy but its pointers are not: adding to it leaves the record as it was, while
    // editing an element changes the shared one.
    QList<UIFicheInfoElementPtr> ficheInfoComps() const override { return m_ficheInfoComps; }
    // Replaces the whole list; documents already held stay held.
    void setFicheInfoComps(const QList<UIFicheInfoElementPtr>& comps) override { m_ficheInfoComps = comps; }
    UIFicheInfoLayoutPtr ficheInfoLayout() const override { return m_ficheInfoLayout; }
    void setFicheInfoLayout(const UIFicheInfoLayoutPtr& layout) { m_ficheInfoLayout = layout; }
    // Keeps a document that the elements were loaded from alive as long as
    // the record (a joined table's container).
    void holdDocument(const std::shared_ptr<pugi::xml_document>& document) { m_heldDocuments.append(document); }

private:
    XmlAnswer m_paramXML;
    QString m_logoUrl = QStringLiteral("");
    QString m_copyright = QStringLiteral("");
    QString m_port = QStringLiteral("");
    std::shared_ptr<FicheInfoDataCarte> m_carte;
    bool m_canUdpate = false;
    bool m_canDelete = false;
    QString m_infoTitle = QStringLiteral("");
    QString m_infoName = QStringLiteral("");
    QString m_ident = QStringLiteral("");
    QString m_multimediaPath = QStringLiteral("");
    QList<UIFicheInfoElementPtr> m_ficheInfoComps;
    UIFicheInfoLayoutPtr m_ficheInfoLayout;
    // pugixml nodes are mere handles into their document, so an element that kept some must not be
    // used once these are released.
    QList<std::shared_ptr<pugi::xml_document>> m_heldDocuments;
};

using FicheInfoDataBasePtr = std::shared_ptr<FicheInfoDataBase>;
