#pragma once

#include "protocol/model/SearchResultModel.h"
#include "storage/stores/ModifGeomEdition.h"

#include <memory>

// A search result that stands for a pending edit: the markers of pending edits
// are such results, and the information sheets merge the edit's changed fields
// into the sheet of an object added offline.
class MGESearchResultModel : public SearchResultModel {
public:
    explicit MGESearchResultModel(ModifGeomEditionPtr mge = nullptr);

    // The result of a pending edit's marker: the edit's object id and sheet
    // name, at the marker's position.
    static std::shared_ptr<MGESearchResultModel> forEdition(const ModifGeomEditionPtr& mge, double centerX,
                                                            double centerY);

    const ModifGeomEditionPtr& mge() const { return m_mge; }
    void setMge(ModifGeomEditionPtr mge) { m_mge = std::move(mge); }

private:
    ModifGeomEditionPtr m_mge;
};
