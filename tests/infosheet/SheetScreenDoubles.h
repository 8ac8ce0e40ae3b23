/*
 * Stands in for the rows of a sheet and for the manager behind it, so that a sheet screen can be
 * tested without parser, stores or server. Tests build StubRow rows, wrap them with sheetRecord()
 * and hand the record to the sheet, then look at the rows' cells and disposals. Requests in the
 * other direction end in the lists of RecordingSheetManager, to be read after the action.
 */
#pragma once

#include "app/ports/IFicheInfo.h"
#include "app/ports/IFicheInfoManager.h"
#include "infosheet/sheet/FicheInfoDataBase.h"
#include "infosheet/sheet/FicheInfoEvent.h"
#include "infosheet/rows/IUIFicheInfoRow.h"
#include "infosheet/rows/IUIFicheInfoElement.h"

#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <QVariantList>

#include <memory>

// A row with a label and fixed values whose cells are two plain labels; it
// counts its disposals.
class StubRow : public IUIFicheInfoRow {
public:
    StubRow(QString label, QVariantList values) : m_label(std::move(label)), m_values(std::move(values))
    {
        // The labels start without a parent and hidden; a sheet that lays them out becomes their
        // parent and may delete them.
        m_cell1 = new QLabel(m_label);
        m_cell2 = new QLabel(m_values.isEmpty() ? QString() : m_values.first().toString());
    }
    ~StubRow() override
    {
        // The QPointers turn null when a parent has already deleted the labels, and deleting null
        // does nothing. Labels that were never laid out are freed here.
        delete m_cell1.data();
        delete m_cell2.data();
    }

    void loadXML(const pugi::xml_node&) override {}
    QString getName() const override { return m_name; }
    void setName(const QString& name) override { m_name = name; }
    IFicheInfo* getOwner() const override { return m_owner; }
    void setOwner(IFicheInfo* sheet) override { m_owner = sheet; }
    // Only counts and leaves the cells alone, so a test can tell one disposal from two or none.
    void dispose() override { ++disposals; }
    QString getType() const override { return QStringLiteral("Label"); }
    QVariantList getValues() const override { return m_values; }
    void setValues(const QVariantList& values) override { m_values = values; }
    QString getLabel() const override { return m_label; }
    QString getTableName() const override { return m_table; }
    void setTableName(const QString& name) override { m_table = name; }
    QList<InputValidator*> getValidators() const override { return {}; }
    bool getIsEditable() const override { return m_editable; }
    void setIsEditable(bool editable) override { m_editable = editable; }
    QWidget* getGridItem1() const override { return m_cell1; }
    QWidget* getGridItem2() const override { return m_cell2; }

    int disposals = 0;

private:
    QString m_label;
    QVariantList m_values;
    QString m_name = QStringLiteral("");
    QString m_table = QStringLiteral("");
    IFicheInfo* m_owner = nullptr;
    bool m_editable = false;
    QPointer<QLabel> m_cell1;
    QPointer<QLabel> m_cell2;
};

// A sheet manager that records what reaches it: every sheet event at priority
// 0 (below any screen), and the calls the screens make.
class RecordingSheetManager : public IFicheInfoManager {
public:
    // A copy of the event's contents: the event itself may be a local of the sender and is gone
    // after the dispatch.
    struct Seen {
        QString type;
        SearchResultModelPtr srm;
        IFicheInfo* view = nullptr;
        bool isEdition = false;
        UIFicheInfoJoinParametersPtr joinParams;
    };

    RecordingSheetManager()
    {
        for (const QString& type : {FicheInfoEvent::OPEN_INFO, FicheInfoEvent::GET_VIEW, FicheInfoEvent::GET_DATA,
                                    FicheInfoEvent::GET_PDF, FicheInfoEvent::GET_WORD, FicheInfoEvent::GET_HTML}) {
            addEventListener(type, [this](Event& event) {
                // The cast is unchecked, so the event types listed above must be dispatched here
                // as FicheInfoEvent objects.
                auto& sheet = static_cast<FicheInfoEvent&>(event);
                seen.append({sheet.type(), sheet.srm(), sheet.view(), sheet.isEdition(), sheet.joinParams()});
            });
        }
    }

    void openInfo(const SearchResultModelPtr& result, IFicheInfo* ficheInfo) override
    {
        // Turned into an event, so a direct call shows up in `seen` just like a dispatched
        // OPEN_INFO.
        FicheInfoEvent open(FicheInfoEvent::OPEN_INFO, result, ficheInfo);
        dispatchEvent(open);
    }
    void validateEntries(const QList<std::shared_ptr<IUIFicheInfoElement>>& elements, const SearchResultModelPtr& srm,
                         IFicheInfo* ficheInfo) override
    {
        // Nothing is checked or sent; the arguments are kept for the test to compare.
        validated.append({elements, srm, ficheInfo});
    }
    void removeMGEByHash(const QString& hash) override { removedHashes.append(hash); }
    bool removeSRM(const SearchResultModelPtr& srm, std::function<void()> done) override
    {
        // The request is recorded whatever the answer. With `deletes` set, done() runs before this
        // returns true; otherwise it is never called and the result is false.
        removalsAsked.append(srm);
        if (deletes)
            done();
        return deletes;
    }

    QStringList types() const
    {
        // In order of arrival and with repeats, so comparing with a one-item list also proves that
        // nothing else was sent.
        QStringList all;
        for (const Seen& one : seen)
            all.append(one.type);
        return all;
    }

    struct Validation {
        QList<std::shared_ptr<IUIFicheInfoElement>> elements;
        SearchResultModelPtr srm;
        IFicheInfo* ficheInfo = nullptr;
    };
    QList<Seen> seen;
    QList<Validation> validated;
    QStringList removedHashes;
    QList<SearchResultModelPtr> removalsAsked;
    // The answer removeSRM() gives; refuses by default.
    bool deletes = false;
};

inline SearchResultModelPtr sheetObject(const QString& champGeo, const QString& infoName = QStringLiteral("Parcelles"))
{
    // Each call makes a new object, so tests can compare pointers to prove that the very same
    // object was passed on.
    auto srm = std::make_shared<SearchResultModel>();
    srm->setChampGeo(champGeo);
    srm->setInfoName(infoName);
    return srm;
}

// A parsed record holding the given rows.
inline FicheInfoDataBasePtr sheetRecord(const QList<UIFicheInfoElementPtr>& rows, bool canUpdate = false,
                                        bool canDelete = false, const QString& infoName = QStringLiteral("Parcelles"))
{
    // Without further arguments the record grants no rights, so a test must ask for update or
    // delete explicitly.
    auto record = std::make_shared<FicheInfoDataBase>();
    record->setFicheInfoComps(rows);
    record->setCanUdpate(canUpdate);
    record->setCanDelete(canDelete);
    record->setInfoName(infoName);
    return record;
}
