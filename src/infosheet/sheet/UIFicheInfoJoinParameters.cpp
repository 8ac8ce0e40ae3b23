/*
 * Pairs the raw opener pointer with a guard on its widget, so a destroyed widget makes the opener
 * read as null.
 */
#include "infosheet/sheet/UIFicheInfoJoinParameters.h"

#include "app/ports/IFicheInfo.h"

IFicheInfo* UIFicheInfoJoinParameters::opener() const
{
    if (m_guarded && !m_openerWidget)
        return nullptr;
    return m_opener;
}

void UIFicheInfoJoinParameters::setOpener(IFicheInfo* opener)
{
    m_opener = opener;
    m_openerWidget = opener ? opener->asWidget() : nullptr;
    m_guarded = !m_openerWidget.isNull();
}
