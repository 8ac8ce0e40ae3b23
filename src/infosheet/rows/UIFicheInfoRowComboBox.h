#pragma once

#include "infosheet/rows/UIFicheInfoRowBase.h"
#include "protocol/ui/BasicButton.h"
#include "protocol/ui/PickAnchorPopUp.h"

#include <QPointer>
#include <QVariant>

class ListChangeEvent;

// A field set to one of a list of entries: a full-width button shows the
// current choice and a tap opens a pick list. Entries and the current item
// are choice entries (value and label) or plain texts.
class UIFicheInfoRowComboBox : public UIFicheInfoRowBase {
    Q_OBJECT
public:
    static inline const QString PICK_TITLE = QStringLiteral("Sélection");

    explicit UIFicheInfoRowComboBox(QObject* parent = nullptr);
    ~UIFicheInfoRowComboBox() override;

    void loadXML(const pugi::xml_node& node) override;
    // [current item], or [""] without one.
    QVariantList getValues() const override;
    // The text becomes the current item.
    void setValues(const QVariantList& values) override;
    // The button opens the list only when the row is editable.
    void setIsEditable(bool editable) override;

    const QVariantList& entries() const { return m_entries; }
    // None (an invalid QVariant), a text or a choice entry.
    const QVariant& currentItem() const { return m_currentItem; }
    BasicButton* button() const { return m_button; }
    // The open pick list; none when closed.
    PickAnchorPopUp* pickList() const { return m_pickList; }
    bool isRequired() const { return m_required; }

    // Opens the pick list (what a tap on the enabled button does).
    void openPickList();

protected:
    // The current item becomes `item`, shown and carried by the button.
    void setCurrentItem(const QVariant& item, bool isEntry);
    void setEntries(const QVariantList& entries) { m_entries = entries; }
    // A pick made by the user.
    virtual void onPicked(const QVariant& item);

private:
    void onPick(ListChangeEvent& event);

    QVariantList m_entries;
    QVariant m_currentItem;
    // The current item is one of the entries (after a pick or a reload).
    bool m_currentIsEntry = false;
    bool m_required = false;
    QPointer<BasicButton> m_button;
    QPointer<PickAnchorPopUp> m_pickList;
};
