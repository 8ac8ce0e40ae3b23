/*
 * Answers platform questions by looking for a substring in the product names that QSysInfo
 * reports.
 */
#include "protocol/util/MobileUtils.h"

#include <QString>
#include <QSysInfo>

bool MobileUtils::isIOS()
{
    return QSysInfo::productType().toLower().contains(QLatin1String("ios"));
}

bool MobileUtils::isWindows()
{
    return QSysInfo::prettyProductName().contains(QLatin1String("Windows"));
}
