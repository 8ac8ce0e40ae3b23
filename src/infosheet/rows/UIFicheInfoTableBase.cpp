/*
 * Builds the margin-free vertical group that a joined table fills.
 */
#include "infosheet/rows/UIFicheInfoTableBase.h"

#include <QVBoxLayout>

UIFicheInfoTableBase::UIFicheInfoTableBase() : m_group(new QWidget), m_box(new QVBoxLayout(m_group))
{
    m_group->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_box->setContentsMargins(0, 0, 0, 0);
    m_box->setSpacing(0);
}

UIFicheInfoTableBase::~UIFicheInfoTableBase()
{
    // The pointer is already null if a parent widget destroyed the group, and deleting null does
    // nothing.
    delete m_group.data();
}
