/*
 * Makes search results that carry a pending edit, with its id and sheet name copied once, so later
 * changes to the edit do not reach them.
 */
#include "storage/stores/MGESearchResultModel.h"

MGESearchResultModel::MGESearchResultModel(ModifGeomEditionPtr mge) : m_mge(std::move(mge)) {}

std::shared_ptr<MGESearchResultModel> MGESearchResultModel::forEdition(const ModifGeomEditionPtr& mge, double centerX,
                                                                       double centerY)
{
    auto result = std::make_shared<MGESearchResultModel>(mge);
    // Without an edit, just the position is set.
    if (mge) {
        result->setChampGeo(mge->alphaJ().isNull() ? QString("") : mge->alphaJ());
        result->setInfoName(mge->infoName());
    }
    result->setCenterX(centerX);
    result->setCenterY(centerY);
    return result;
}
